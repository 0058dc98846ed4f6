#!/usr/bin/env python3
"""What a screen reader (Orca) reads of the real program over AT-SPI: the window, its controls
in tab order with their roles and names, where the keyboard focus is once the window is
active, and what the list says of itself where no slot was found. Run on an X display and a D-Bus session of its own:

    xvfb-run -a dbus-run-session -- python3 accessibility_test.py KORLFIX DEMO_SAVES_TOOL \
        FORM1_CONTROLS_TOOL

What it expects of the controls comes from the window's description (FORM1_CONTROLS_TOOL
prints it), so that a button added to the window is expected here too.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

PROGRAM, DEMO_SAVES, FORM1_CONTROLS = sys.argv[1:4]

# The roles themselves, not their names: at-spi 2.46 names a button "push button", 2.56
# "button".
ROLES = {"button": pyatspi.ROLE_PUSH_BUTTON, "list": pyatspi.ROLE_LIST}
# (role, name) of each control in tab order, as the window's description has them.
DESIGNED = [(ROLES[kind], name) for kind, name in
            (line.split("\t") for line in subprocess.run(
                [FORM1_CONTROLS], check=True, capture_output=True, text=True).stdout.splitlines())]


def poll(find, timeout=20.0):
    """What find returns once it is something, or None after the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    return None


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid and app.childCount > 0:
            return app
    return None


def has(accessible, state):
    return accessible.getState().contains(state)


window_manager = None


def setUpModule():
    # A window manager, so that the window becomes active as on a desktop. One for every
    # program the tests start: a second one would find the first one's mark on the screen
    # and be taken as ready before it is.
    global window_manager
    window_manager = subprocess.Popen(["openbox", "--sm-disable"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    poll(lambda: b"window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True).stdout)


def tearDownModule():
    window_manager.terminate()
    window_manager.wait(timeout=20)


EMPTY_LIST = "No save slots in this folder. Start KORL Fix in the folder of the game's saves."


class ScreenReaderTest(unittest.TestCase):
    """korlfix started in the demo folder of generated saves."""
    with_saves = True

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="korlfix-a11y-")
        saves = os.path.join(cls.folder, "saves")
        if cls.with_saves:
            subprocess.run([DEMO_SAVES, saves], check=True, stdout=subprocess.DEVNULL)
        else:
            os.mkdir(saves)
        runtime = os.path.join(cls.folder, "runtime")  # Qt's, kept in the test's folder
        os.mkdir(runtime, 0o700)
        with open(os.path.join(cls.folder, "korlfix.log"), "w") as log:
            cls.program = subprocess.Popen(
                [PROGRAM], cwd=saves, stdout=log, stderr=log,
                env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                         XDG_RUNTIME_DIR=runtime))
        cls.app = poll(lambda: application(cls.program.pid))

    @classmethod
    def tearDownClass(cls):
        cls.program.terminate()
        cls.program.wait(timeout=20)
        shutil.rmtree(cls.folder)

    def window(self):
        self.assertIsNotNone(self.app, "korlfix did not show up on the accessibility bus")
        self.assertEqual(self.app.name, "korlfix")
        self.assertEqual(self.app.childCount, 1)
        return self.app[0]

    def test_the_window_is_a_dialog_named_by_its_caption(self):
        window = self.window()
        self.assertEqual((window.getRole(), window.name), (pyatspi.ROLE_DIALOG, "KORL Fix"))

    def test_the_controls_in_tab_order_with_their_roles_and_names(self):
        controls = [(control.getRole(), control.name) for control in self.window()]
        self.assertEqual(controls, DESIGNED)
        slots = [(item.getRole(), item.name) for item in self.window()[1]]
        self.assertEqual(slots, [(pyatspi.ROLE_LIST_ITEM, name) for name in
                                 ("slot0.sav", "slot2.sav", "slot3.sav", "slot4.sav")])
        self.assertEqual(self.window()[1].description, "", "a full list says nothing of itself")

    def test_the_first_button_has_the_focus_once_the_window_is_active(self):
        window = self.window()
        self.assertTrue(poll(lambda: has(window, pyatspi.STATE_ACTIVE)), "the window never became active")
        focused = poll(lambda: [control.name for control in window
                                if has(control, pyatspi.STATE_FOCUSED)])
        self.assertEqual(focused, [DESIGNED[0][1]])

    # Runs last (the tests run in the order of their names): it moves the focus.
    def test_with_nothing_selected_tab_and_down_select_the_first_slot_and_say_so(self):
        window = self.window()
        self.assertTrue(poll(lambda: has(window, pyatspi.STATE_ACTIVE)), "the window never became active")
        slots = window[1]

        def marked(state):
            return [item.name for item in slots if has(item, state)]
        self.assertEqual(marked(pyatspi.STATE_SELECTED), [])
        subprocess.run(["xdotool", "key", "Tab", "Down"], check=True)
        self.assertEqual(poll(lambda: marked(pyatspi.STATE_SELECTED)), ["slot0.sav"])
        self.assertTrue(poll(lambda: has(slots, pyatspi.STATE_FOCUSED)), "the list has not the focus")
        # What a screen reader speaks: the list item that has the focus, the one selected.
        self.assertEqual(poll(lambda: marked(pyatspi.STATE_FOCUSED)), ["slot0.sav"])


class EmptyFolderTest(ScreenReaderTest):
    """korlfix started in a folder without a slot: the list says why."""
    with_saves = False

    def test_the_controls_in_tab_order_with_their_roles_and_names(self):
        controls = [control.name for control in self.window()]
        self.assertEqual(controls, [name for _, name in DESIGNED])
        empty = self.window()[1]
        self.assertEqual((empty.getRole(), empty.childCount), (pyatspi.ROLE_LIST, 0))
        self.assertEqual(empty.description, EMPTY_LIST)

    # Runs last, as in the full folder: with no slot, the keys select nothing, and the list
    # that has the focus still says why it is empty.
    def test_with_nothing_selected_tab_and_down_select_the_first_slot_and_say_so(self):
        window = self.window()
        self.assertTrue(poll(lambda: has(window, pyatspi.STATE_ACTIVE)), "the window never became active")
        empty = window[1]
        subprocess.run(["xdotool", "key", "Tab", "Down"], check=True)
        self.assertTrue(poll(lambda: has(empty, pyatspi.STATE_FOCUSED)), "the list has not the focus")
        self.assertEqual((empty.childCount, empty.description), (0, EMPTY_LIST))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
