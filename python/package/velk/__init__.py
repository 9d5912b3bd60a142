"""The solver of velk: velk.solve(data) and velk.solve_folder(path)."""

from velk._velk import Failure, __version__, solve, solve_folder

__all__ = ["Failure", "solve", "solve_folder"]
