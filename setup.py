"""The Python package velk: python/package/velk/ and its extension velk._velk, which the
project's own CMake builds (the target velk_python, a Release build with the project's
flags), so that the sources are listed once, in CMake, and the module runs the same core as
velk. The version is the one of project() in CMakeLists.txt."""

import os
import pathlib
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
# setuptools' own build tree (build/ is CMake's), relative to the source tree, or where
# VELK_SETUP_BUILD_DIR names.
BUILD_BASE = os.environ.get("VELK_SETUP_BUILD_DIR", "build-python")


def project_version():
    """The VERSION of project(velk ...) in CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"^project\(\s*velk\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)", text, re.MULTILINE)
    if not found:
        raise RuntimeError("no project(velk VERSION x.y.z) in CMakeLists.txt")
    return found.group(1)


class CMakeExtension(Extension):
    """An extension that CMake's target velk_python builds."""

    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures the project in the build's temporary folder and builds the target
    velk_python only, into the folder where setuptools expects the extension. The build's
    jobs are CMAKE_BUILD_PARALLEL_LEVEL, else build_ext's --parallel, else one per core."""

    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir),
                     "-DCMAKE_BUILD_TYPE=Debug" if self.debug else "-DCMAKE_BUILD_TYPE=Release",
                     f"-DPython_EXECUTABLE={sys.executable}",
                     f"-DVELK_PYTHON_OUTPUT_DIR={target.parent}", "-DBUILD_TESTING=OFF"]
        configure += os.environ.get("CMAKE_ARGS", "").split()
        subprocess.run(configure, check=True)
        build = ["cmake", "--build", str(build_dir), "--target", "velk_python"]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            build += ["--parallel", str(self.parallel or os.cpu_count() or 1)]
        subprocess.run(build, check=True)
        if not target.is_file():
            raise RuntimeError(f"CMake made no {target.name}: see its configure step above"
                               " (Debian: python3-pybind11 and python3-dev)")


os.makedirs(BUILD_BASE, exist_ok=True)  # egg_info's folder must be there
setup(
    version=project_version(),
    packages=["velk"],
    package_dir={"velk": "python/package/velk"},
    package_data={"velk": ["__init__.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("velk._velk")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
