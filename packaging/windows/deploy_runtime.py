#!/usr/bin/env python3
"""Copies what a MinGW-built Qt program needs beside it: the plugins it loads at run time and every
DLL that it and they import, found in the Qt prefix's bin/ or the MinGW runtime's folders. DLLs
found in neither (kernel32, winmm, ...) come with Windows.

    deploy_runtime.py --objdump=OBJDUMP --qt-prefix=DIR --runtime-dir=DIR... \
        --plugin=platforms/qwindows.dll ... [--strip=STRIP] PROGRAM.exe DEST
"""
import argparse
import os
import re
import shutil
import subprocess
import sys


def imports(objdump, path):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    return re.findall(r"DLL Name: (\S+)", out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--qt-prefix", required=True)
    parser.add_argument("--runtime-dir", action="append", default=[])
    parser.add_argument("--plugin", action="append", default=[])
    parser.add_argument("--strip", help="strip the debugging symbols off the copies with this tool")
    parser.add_argument("program")
    parser.add_argument("dest")
    args = parser.parse_args()

    search = [os.path.join(args.qt_prefix, "bin")] + args.runtime_dir
    # Windows file names are case-insensitive; objdump prints them as the importer wrote them.
    available = {}
    for folder in search:
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                available.setdefault(name.lower(), os.path.join(folder, name))

    todo = [args.program]
    for plugin in args.plugin:
        source = os.path.join(args.qt_prefix, "plugins", plugin)
        target = os.path.join(args.dest, plugin)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target)
        todo.append(source)
    copied = set()
    while todo:
        for name in imports(args.objdump, todo.pop()):
            key = name.lower()
            if key in copied or key not in available:
                continue
            copied.add(key)
            shutil.copy2(available[key], os.path.join(args.dest, os.path.basename(available[key])))
            todo.append(available[key])
    deployed = [os.path.join(args.dest, p) for p in args.plugin]
    deployed += [os.path.join(args.dest, os.path.basename(available[k])) for k in copied]
    if args.strip:
        subprocess.run([args.strip, "--strip-debug"] + deployed, check=True)
    for name in sorted(copied):
        print("deployed " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
