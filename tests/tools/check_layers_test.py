#!/usr/bin/env python3
"""The layer check over small trees: each case plants one include and says whether the check
lets it through. Usage: check_layers_test.py PATH/TO/check_layers.py"""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

# (what, including file, its include line, passes)
CASES = [
    ("the engine on itself", "engine/scene/a.cpp", '#include "engine/core/log.h"', True),
    ("the engine on a library", "engine/core/b.cpp", "#include <glm/vec3.hpp>", True),
    ("the engine on a subsystem", "engine/core/c.cpp", '#include "slime/jelly.h"', False),
    ("a subsystem on the engine", "slime/d.cpp", '#include "engine/core/log.h"', True),
    ("a subsystem on another", "toys/e.cpp", '#include "sound/haptics.h"', False),
    ("a subsystem on the game", "shell/f.cpp", '#include "game/game.h"', False),
    ("a file beside it, by its own name", "sound/g.cpp", '#include "g.h"', True),
    ("up and into another subsystem", "sound/h.cpp", '#include "../ads/ad.h"', False),
    ("the platform on the engine", "platform/driver/i.cpp", '#include "engine/a.h"', True),
    ("the platform on a subsystem", "platform/headless/j.cpp", '#include "language/x.h"', False),
    ("the platform on the game", "platform/web/worker/k.cpp", '#include "game/tasks.h"', False),
    ("the game on anything", "game/l.cpp", '#include "platform/headless/runner.h"', True),
    ("the engine's tests on their support", "tests/engine/m.cpp",
     '#include "support/fixture.h"', True),
    ("the engine's tests on the game", "tests/engine/n.cpp", '#include "game/game.h"', False),
    ("a subsystem's tests on the game", "tests/slime/o.cpp", '#include "game/game.h"', True),
    ("the tools' tests on a subsystem", "tests/tools/p.cpp", '#include "ads/ad.h"', False),
    ("the engine's tests on a test helper named like a subsystem", "tests/engine/r.cpp",
     '#include "sound/meter.h"', True),
    ("the engine's tests on the subsystem itself", "tests/engine/s.cpp",
     '#include "sound/g.h"', False),
    ("an include spaced out around its #", "engine/q.cpp", '  #  include "toys/t.h"', False),
    ("the renderer's demo program on the game", "platform/desktop/demo/u.cpp",
     '#include "game/slime/looks.h"', True),
    ("the desktop back end beside its demo, on the game", "platform/desktop/v.cpp",
     '#include "game/slime/looks.h"', False),
    ("a folder named like the demo elsewhere", "platform/web/demo/w.cpp",
     '#include "game/slime/looks.h"', False),
]

# Files the includes above name, so that "beside" resolves as in the real tree.
PRESENT = ["sound/g.h", "ads/ad.h", "engine/core/log.h", "tests/support/fixture.h",
           "tests/sound/meter.h"]


def run(tree):
    return subprocess.run([sys.executable, CHECK, "--no-known", tree], capture_output=True,
                          text=True)


def plant(tree, path, text):
    full = os.path.join(tree, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text + "\n")


failures = 0
for what, path, line, passes in CASES:
    with tempfile.TemporaryDirectory() as tree:
        for p in PRESENT:
            plant(tree, p, "// present")
        plant(tree, path, "// a file of the tree\n" + line)
        r = run(tree)
        ok = (r.returncode == 0) == passes
        if passes is False and ok and path not in r.stdout:
            ok = False  # it failed, but not naming the file
        if not ok:
            failures += 1
            print(f"FAIL {what}: exit {r.returncode}\n{r.stdout}{r.stderr}")
        else:
            print(f"ok   {what}")
sys.exit(1 if failures else 0)
