"""Builds the extension tq5._tq5 with the project's own CMake build, for the
Python that runs this, and puts it in the package. The version is the
project's, from project() in CMakeLists.txt."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        f"-DPython3_EXECUTABLE={sys.executable}", "-DTQ5_TESTS=OFF", "-DTQ5_BENCH=OFF"],
                       check=True)
        built = subprocess.run(["cmake", "--build", str(build), "--target", "_tq5", "-j",
                                str(os.cpu_count() or 1)], check=False).returncode == 0
        made = next((build / "python" / "tq5").glob("_tq5*.so"), None)
        if not built or made is None:
            sys.exit("tq5: the extension was not built: CMake's line 'tq5: the Python package ...' above says why")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(made, target)


version = re.search(r"project\(tq5 VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
setup(version=version, ext_modules=[Extension("tq5._tq5", sources=[])], cmdclass={"build_ext": CMakeBuild})
