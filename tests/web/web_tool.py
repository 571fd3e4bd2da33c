"""What the tests that run a WebAssembly build under node share."""
import shutil


def missing(web):
    """None when the WebAssembly build is there; else the exit status to end with: 77 (a
    skipped test) when emscripten is not installed, 1 when it is and the build is missing."""
    if shutil.which("emcc") is None:
        print("SKIPPED: emscripten is not installed (tools/install-deps.sh web installs it)")
        return 77
    print("FAILED: %s is missing although emscripten is installed (its build failed?)" % web)
    return 1
