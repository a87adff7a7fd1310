"""Builds the Python module (python/) with the project's CMake build: the library and the
pybind11 extension, linked into one module against the interpreter that runs pip."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
VERSION = re.search(r"project\(sorvalen VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DSORVALEN_BUILD_TESTS=OFF", "-DSORVALEN_BUILD_BENCH=OFF",
            "-DSORVALEN_BUILD_FUZZ=OFF", "-DSORVALEN_BUILD_PYTHON=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("JOBS", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "_sorvalen", "-j", jobs],
                       check=True)
        built = next((build / "python" / "sorvalen").glob("_sorvalen*" + (
            os.path.splitext(target.name)[1])))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="sorvalen",
    version=VERSION,
    description="Norwegian bank payment files (BBS, Telepay, ISO 20022): read and write",
    packages=["sorvalen"],
    package_dir={"": "python"},
    package_data={"sorvalen": ["__init__.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("sorvalen._sorvalen")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-pip"}},
    python_requires=">=3.9",
    zip_safe=False,
)
