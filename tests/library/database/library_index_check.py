#!/usr/bin/env python3
"""Fills a library index with the program given as the argument, in a temporary folder, and
reads it back with Python's own sqlite3 module: the six tables, and the rows a name search typed
by hand finds, which must be the rows the program's own search found."""
import os
import sqlite3
import subprocess
import sys
import tempfile

TABLES = ["resource", "relations", "searchHistory", "tag", "directory", "assets"]
SEARCH = ("SELECT DISTINCT resource.* FROM resource WHERE (1) AND ( ( label LIKE '%tree%' ) )  "
          "ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;")


def main():
    fill = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="kovo-library-") as folder:
        run = subprocess.run([fill, folder], capture_output=True, text=True, check=False)
        if run.returncode != 0:
            print("the fill program failed:", run.returncode, run.stderr)
            return 1
        found = run.stdout.splitlines()
        path = os.path.join(folder, "LibraryIndex_1.db")
        connection = sqlite3.connect(path)
        try:
            tables = [row[0] for row in connection.execute(
                "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid")]
            if tables != TABLES:
                print("tables:", tables)
                return 1
            cursor = connection.execute(SEARCH)
            columns = [d[0] for d in cursor.description]
            uris = [row[columns.index("uri")] for row in cursor.fetchall()]
            labels = [uri.rsplit("/", 1)[1] for uri in uris]
            expected = ["Big Tree.kovo", "palm_tree.kovo", "TREE top.kovo", "treehouse.png"]
            if labels != expected:
                print("search by hand found:", labels)
                return 1
            if uris != found:
                print("the program found:", found, "python found:", uris)
                return 1
            neil = connection.execute(
                "SELECT label FROM resource WHERE label LIKE '%Neil%'").fetchall()
            if neil != [("O'Neil.kovo",)]:
                print("O'Neil:", neil)
                return 1
            phase = connection.execute(
                "SELECT dateModified_Phase1 FROM directory WHERE path = ?", (folder,)).fetchall()
            if phase != [(1000,)]:
                print("directory:", phase)
                return 1
        finally:
            connection.close()
    print("the index reads the same from Python")
    return 0


if __name__ == "__main__":
    sys.exit(main())
