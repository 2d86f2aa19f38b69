"""Writes the files of the Debian package that come from the tree's own documents, compressed as
Debian wants them (gzip at its best compression, without a name or time stamp):
    debian_files.py changelog CHANGELOG.md MAINTAINER OUT.gz   CHANGELOG.md as a Debian changelog
    debian_files.py gzip IN OUT.gz                             any file, such as the manual page
    debian_files.py readme README.md OUT.gz                    README.md's sections for users
A heading of CHANGELOG.md reads "## VERSION - YYYY-MM-DD"; each item ("- ...", continued on
indented lines) becomes one entry of that release."""

import datetime
import email.utils
import gzip
import re
import sys
import textwrap

HEADING = re.compile(r"^## (\S+) - (\d{4}-\d{2}-\d{2})\s*$")


def releases(markdown):
    """(version, date, [item, ...]) for each release, newest first as the file lists them."""
    found = []
    for line in markdown.splitlines():
        heading = HEADING.match(line)
        if heading:
            found.append((heading.group(1), heading.group(2), []))
        elif found and line.startswith("- "):
            found[-1][2].append(line[2:].strip())
        elif found and found[-1][2] and line.startswith("  ") and line.strip():
            found[-1][2][-1] += " " + line.strip()
    return found


def debian_changelog(markdown, maintainer):
    entries = []
    for version, date, items in releases(markdown):
        day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        lines = ["tavelin (%s) unstable; urgency=medium" % version, ""]
        for item in items:
            lines += textwrap.wrap(item.replace("`", ""), width=76, initial_indent="  * ",
                                   subsequent_indent="    ", break_on_hyphens=False)
        lines += ["", " -- %s  %s" % (maintainer, email.utils.format_datetime(day)), ""]
        entries.append("\n".join(lines))
    if not entries:
        raise SystemExit("debian_files.py: no release headings (## VERSION - YYYY-MM-DD)")
    return "\n".join(entries).encode("utf-8")


# The sections of README.md that speak to someone who has her installed, in the README's order;
# the others are about building her from a clone and about Windows.
USER_SECTIONS = ("Starting her at login", "Where she finds her pictures and sounds", "Her menu",
                 "Troubleshooting", "Licence")


def user_readme(markdown):
    """The title and introduction (without the screenshot, which stays in the tree), then the
    sections for users."""
    parts = re.split(r"^(?=## )", markdown, flags=re.M)
    intro = "\n".join(line for line in parts[0].splitlines() if not line.startswith("!["))
    kept = {part.splitlines()[0][3:].strip(): part for part in parts[1:]}
    missing = [name for name in USER_SECTIONS if name not in kept]
    if missing:
        raise SystemExit("debian_files.py: README.md has no section %s" % ", ".join(missing))
    text = re.sub(r"\n{3,}", "\n\n", intro.strip() + "\n\n")
    return (text + "".join(kept[name] for name in USER_SECTIONS)).rstrip().encode("utf-8") + b"\n"


def write_gzip(data, path):
    with open(path, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as out:
            out.write(data)


def main(argv):
    if len(argv) == 5 and argv[1] == "changelog":
        with open(argv[2], encoding="utf-8") as f:
            write_gzip(debian_changelog(f.read(), argv[3]), argv[4])
    elif len(argv) == 4 and argv[1] == "readme":
        with open(argv[2], encoding="utf-8") as f:
            write_gzip(user_readme(f.read()), argv[3])
    elif len(argv) == 4 and argv[1] == "gzip":
        with open(argv[2], "rb") as f:
            write_gzip(f.read(), argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
