"""The command line: a later `corvanta ADDRESS` hands its address to the
running frame and ends; a start after a crash takes over the socket the
crashed run left; files and ftp:// addresses open their own windows."""

import os
import signal
import subprocess
import unittest

from corvanta_e2e import BINARY, E2ETestCase, page, wait_for


class CommandLineTest(E2ETestCase):
    def shows_title(self, window, title):
        bar = self.app.find("status bar", within=window)
        self.app.find("label", title, within=bar)

    def test_second_start_hands_its_address_to_the_running_frame(self):
        server = self.serve({"/handed.html": page("Handed Over")})
        app = self.start()
        self.assertEqual(app.find_all("frame", "Web Browser", within=app.frame()), [])

        code, output = app.start_again(server.url("/handed.html"))
        self.assertEqual(code, 0, output)
        window = app.tool_window("Web Browser")
        self.shows_title(window, "Handed Over")
        address = app.find("combo box", "Address", within=window)
        wait_for(lambda: app.text(app.find("text", within=address)) ==
                 server.url("/handed.html"), "the address box to show the page")
        self.assertFalse(app.exited())  # the same frame, not a second one

        # What opens nothing is refused by the later start, and the frame stays as it is.
        code, output = app.start_again("no-such-file.txt")
        self.assertEqual(code, 2)
        self.assertIn("no-such-file.txt: no such file", output)
        self.assertEqual(len(app.find_all("frame", "Web Browser", within=app.frame())), 1)

        # Started again from the menu, with nothing to open: the running frame
        # is shown, and no second one starts.
        code, output = app.start_again()
        self.assertEqual(code, 0, output)
        self.assertFalse(app.exited())
        self.assertEqual(len(app.find_all("frame", "Web Browser", within=app.frame())), 1)

    def test_terminal_without_a_display_still_hears_what_is_wrong(self):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        for arguments, code, said in (
                (["no-such-file.txt"], 2, "corvanta: no-such-file.txt: no such file"),
                (["http://"], 2, "corvanta: http://: not a usable address"),
                (["--version"], 0, "Corvanta ")):
            done = subprocess.run([BINARY, *arguments], cwd=self.output, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=60, check=False)
            output = done.stdout.decode(errors="replace")
            self.assertEqual(done.returncode, code, output)
            self.assertIn(said, output)
            self.assertNotIn("display", output.lower())

    def test_start_after_a_crash_opens_a_file_then_an_ftp_address(self):
        notes = os.path.join(self.documents, "notes.txt")
        os.makedirs(self.documents, exist_ok=True)
        with open(notes, "w") as file:
            file.write("a note from the command line\n")
        root = os.path.join(self.output, "ftp-root")
        os.makedirs(os.path.join(root, "pub"))
        with open(os.path.join(root, "pub", "data.bin"), "wb") as file:
            file.write(b"remote")
        ftp = self.serve_ftp(root)

        app = self.start()
        app.process.send_signal(signal.SIGKILL)
        app.wait_exit()
        socket = os.path.join(app.runtime, "corvanta-frame")
        self.assertTrue(os.path.exists(socket))  # left behind, nobody listening

        app.start(notes)
        editor = app.tool_window(notes)
        wait_for(lambda: any(app.text(text).startswith("a note from the command line")
                             for text in app.find_all("text", within=editor)),
                 "the file's text in the Editor")

        code, output = app.start_again(
            f"ftp://{ftp.user}:{ftp.password}@127.0.0.1:{ftp.port}/pub/")
        self.assertEqual(code, 0, output)
        window = app.tool_window("FTP Client")
        # Logged in, /pub listed as the root: its file shows in the tree and the list.
        wait_for(lambda: app.find_all(name="data.bin", within=window), "the remote file listed")


if __name__ == "__main__":
    unittest.main()
