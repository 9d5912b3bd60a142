"""The solver of velk: velk.solve(data) and velk.solve_folder(path)."""

from velk import _velk
from velk._velk import Failure, solve, solve_folder

__all__ = ["Failure", "solve", "solve_folder"]
__version__: str = _velk.__version__
