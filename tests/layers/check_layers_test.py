"""The layer check on a copy of the tree: it passes as the tree is, and names each kind of fault
once one is put in."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = TOP / "scripts" / "check_layers.py"


def append(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    with path.open("a", encoding="utf-8") as f:
        f.write(text)


def replace(path, old, new):
    text = path.read_text(encoding="utf-8")
    assert old in text, (path, old)
    path.write_text(text.replace(old, new, 1), encoding="utf-8")


# (name, change to the copy, text the check must print)
FAULTS = [
    ("core includes the window system",
     lambda t: append(t / "src/document_core/schema.cpp", '#include "pm/win.h"\n'),
     "src/document_core may not use pm (pm/win.h)"),
    ("the command-line tool includes the window system",
     lambda t: append(t / "tools/cli/main.cpp", '#include "pm/pm.h"\n'),
     "tools/cli may not use pm"),
    ("Qt outside the window system",
     lambda t: append(t / "src/shell/main.cpp", "#include <QString>\n"),
     "includes Qt (QString) outside src/pm"),
    ("Qt by module path",
     lambda t: append(t / "src/layout/cell.h", "#include <QtWidgets/QWidget>\n"),
     "includes Qt (QtWidgets/QWidget)"),
    ("Qt in quotes",
     lambda t: append(t / "src/dialogs/page.cpp", '#include "QLabel"\n'),
     "includes Qt (QLabel)"),
    ("around the include roots",
     lambda t: append(t / "src/document/record.cpp", '#include "../shell/guard.h"\n'),
     "around the include roots"),
    ("a link the layers forbid",
     lambda t: replace(t / "src/exchange/CMakeLists.txt", "PRIVATE corvane_crypto",
                       "PRIVATE corvane_pm corvane_crypto"),
     "links corvane_pm, which src/exchange may not use"),
    ("Qt linked outside the window system",
     lambda t: append(t / "src/controls/CMakeLists.txt",
                      "target_link_libraries(corvane_controls PRIVATE Qt6::Gui)\n"),
     "links Qt (Qt6::Gui)"),
    ("a folder without a row",
     lambda t: append(t / "src/newthing/thing.cpp", "int thing;\n"),
     "src/newthing: not in the table of layers"),
    ("the README disagrees",
     lambda t: replace(t / "README.md", "| base, os, xml, crypto |", "| base, os, xml, crypto, pm |"),
     "README.md: the Layout table says src/document_core may use base, os, xml, crypto, pm"),
]


class CheckLayers(unittest.TestCase):
    def copy(self):
        top = pathlib.Path(tempfile.mkdtemp(prefix="layers-"))
        self.addCleanup(shutil.rmtree, top)
        for part in ("src", "tools"):
            shutil.copytree(TOP / part, top / part, symlinks=True)
        shutil.copy(TOP / "README.md", top / "README.md")
        # Tests may include Qt.
        append(top / "tests/pm/look_test.cpp", "#include <QImage>\n#include <QtGui/QColor>\n")
        return top

    def run_check(self, top):
        return subprocess.run([sys.executable, str(SCRIPT), str(top)], capture_output=True,
                              text=True, check=False)

    def test_the_tree_as_it_is_passes(self):
        result = self.run_check(self.copy())
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_each_fault_is_named(self):
        for name, change, expected in FAULTS:
            with self.subTest(name):
                top = self.copy()
                change(top)
                result = self.run_check(top)
                self.assertEqual(result.returncode, 1, name)
                self.assertIn(expected, result.stderr)
                self.assertIn("1 layer fault(s)", result.stderr)


if __name__ == "__main__":
    unittest.main()
