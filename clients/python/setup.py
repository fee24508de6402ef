"""Build steps pyproject.toml cannot state: the version from CMake, the schema from schema/.

Both live once in the repository, outside this directory. A source distribution carries copies
(the version in PKG-INFO, the schema in the package), so a wheel built from it needs neither.
"""

import re
import shutil
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.command.sdist import sdist

HERE = Path(__file__).resolve().parent
REPOSITORY = HERE.parents[1]
PACKAGE = "quelt_desktop_control"
SCHEMA_FILE_NAME = "quelt-desktop-control.v1.schema.json"


def version() -> str:
    cmake = REPOSITORY / "CMakeLists.txt"
    if cmake.is_file():
        found = re.search(r"project\(\s*QueltDesktopControl\s+VERSION\s+([0-9][0-9.]*)",
                          cmake.read_text(encoding="utf-8"))
        if found:
            return found.group(1)
    pkg_info = HERE / "PKG-INFO"
    if pkg_info.is_file():
        found = re.search(r"^Version: (\S+)$", pkg_info.read_text(encoding="utf-8"), re.M)
        if found:
            return found.group(1)
    raise RuntimeError("no version: neither ../../CMakeLists.txt nor PKG-INFO names one")


def schema_source() -> Path:
    in_repository = REPOSITORY / "schema" / SCHEMA_FILE_NAME
    if in_repository.is_file():
        return in_repository
    in_package = HERE / PACKAGE / SCHEMA_FILE_NAME
    if in_package.is_file():
        return in_package
    raise RuntimeError(f"{SCHEMA_FILE_NAME} is neither in ../../schema nor in the package")


class BuildPyWithSchema(build_py):
    def run(self) -> None:
        super().run()
        target = Path(self.build_lib) / PACKAGE / SCHEMA_FILE_NAME
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(schema_source(), target)


class SdistWithSchema(sdist):
    def make_release_tree(self, base_dir: str, files: list) -> None:
        super().make_release_tree(base_dir, files)
        shutil.copyfile(schema_source(), Path(base_dir) / PACKAGE / SCHEMA_FILE_NAME)


setup(version=version(), cmdclass={"build_py": BuildPyWithSchema, "sdist": SdistWithSchema})
