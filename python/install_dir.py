"""Prints where this interpreter finds a module installed under the prefix given, relative
to that prefix: the folder it was built for, as the interpreter's own sysconfig says it."""

import os
import sys
import sysconfig


def platlib(prefix):
    schemes = sysconfig.get_scheme_names()
    if sys.prefix != sys.base_prefix and prefix == os.path.normpath(sys.prefix):
        return sysconfig.get_path("platlib")  # a venv's own
    if "deb_system" in schemes and prefix == "/usr":
        return sysconfig.get_path("platlib", "deb_system", {"base": prefix, "platbase": prefix})
    if "posix_local" in schemes:
        # Debian's scheme of /usr/local, made for the base /usr (it adds the "local"): the
        # same folders under any other prefix.
        local = sysconfig.get_path("platlib", "posix_local", {"base": "/usr", "platbase": "/usr"})
        return os.path.join(prefix, os.path.relpath(local, "/usr/local"))
    scheme = sysconfig.get_preferred_scheme("prefix") if hasattr(
        sysconfig, "get_preferred_scheme") else "posix_prefix"
    return sysconfig.get_path("platlib", scheme, {"base": prefix, "platbase": prefix})


if __name__ == "__main__":
    given = os.path.normpath(os.path.abspath(sys.argv[1]))
    print(os.path.relpath(platlib(given), given))
