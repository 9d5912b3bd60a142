"""The solver of velk: velk.solve(data) and velk.solve_folder(path)."""

import os

__all__ = ["Failure", "solve", "solve_folder"]

__version__: str

class Failure(Exception):
    """A run of velk that failed: velk's exit status for it and the line it prints."""

    number: int
    report: str
    def __init__(self, number: int, report: str) -> None: ...

def solve(data: bytes | bytearray | memoryview) -> int:
    """The amount that reached the sink of the velk.in text data.

    Raises Failure (106, 201, 255), KeyboardInterrupt or TypeError."""

def solve_folder(path: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> int:
    """What velk does in the folder path: velk.out written there, the result returned.

    Raises Failure (velk's number and report), KeyboardInterrupt, ValueError (a NUL in
    path) or TypeError."""
