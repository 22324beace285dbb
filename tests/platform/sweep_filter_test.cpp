/*
 * Checks which processes a sweep picks, on descriptions written by hand rather than on live
 * processes. The first test takes the python rule alone: is_backend_python_server sees one
 * description and the application folder. The second adds owners and runs the same kind of
 * description through is_swept, which weighs names, folder, session and user together. It also
 * holds may_be_swept, which is given a name and no owner, to agree with it.
 */
#include "platform/sweep_filter.h"

#include <gtest/gtest.h>

namespace ordovan::platform {
namespace {

// The python servers of the application folder are the backend's; a stranger's are not.
TEST(SweepFilter, PythonServersOfTheApplicationFolderOnly) {
    // The folder has no closing separator, so "C:\Apps\Ordovan2" starts with the same text; the
    // match has to end at a folder boundary to tell the two apart.
    const std::string_view app = "C:\\Apps\\Ordovan";
    const struct {
        const char* name;
        ProcessDescription process;
        bool swept;
    } cases[] = {
        {"python in the application folder",
         {"python.exe", "C:\\Apps\\Ordovan\\python\\python.exe",
          "python.exe -m uvicorn main:app --port 8001"},
         true},
        {"another python naming the folder on its command line",
         {"pythonw.exe", "C:\\Python312\\pythonw.exe",
          "pythonw -m uvicorn --app-dir C:\\Apps\\Ordovan\\backend main:app"},
         true},
        {"names and folder in other case",
         {"PYTHON.EXE", "c:\\apps\\ordovan\\python.exe", "python -m UVICORN Main:App"},
         true},
        {"a stranger's server",
         {"python.exe", "C:\\Python312\\python.exe", "python -m uvicorn main:app"},
         false},
        {"a folder that only starts like the application's",
         {"python.exe", "C:\\Apps\\Ordovan2\\python.exe",
          "python -m uvicorn main:app C:\\Apps\\Ordovan2\\x"},
         false},
        {"main:app before uvicorn",
         {"python.exe", "C:\\Apps\\Ordovan\\python.exe", "python main:app uvicorn"},
         false},
        {"not a server",
         {"python.exe", "C:\\Apps\\Ordovan\\python.exe", "python -m http.server"},
         false},
        {"another interpreter",
         {"python3.exe", "C:\\Apps\\Ordovan\\python3.exe", "python3 -m uvicorn main:app"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder may show in the executable's path or on the command line; either will do. The
        // name must be python.exe or pythonw.exe, and uvicorn must come before main:app, all
        // without regard to case.
        EXPECT_EQ(is_backend_python_server(c.process, app), c.swept);
    }
}

// A table of processes as a snapshot of a machine with two users signed in tells them: only
// the shell's own session and user are swept, whatever the names, and a process whose owner
// cannot be told is left alone.
TEST(SweepFilter, OnlyTheShellsOwnSessionAndUser) {
    const ProcessOwner self{2, "S-1-5-21-1-2-3-1001"};
    const ProcessOwner other_user{3, "S-1-5-21-1-2-3-1002"};
    // This owner and the next each differ from self in one half only: {5, ...1001} by session, {2,
    // ...1002} by user. A filter that compared just one half would fail one of their cases.
    const ProcessOwner self_elsewhere{5, self.user};
    const ProcessOwner other_user_here{self.session, other_user.user};
    const std::string backend = "ordovan_backend-x86_64-pc-windows-msvc.exe";
    const std::string names[] = {backend, "ordovan_backend.exe"};
    const SweepTargets targets{names, "C:\\Apps\\Ordovan"};
    const ProcessDescription named{backend, "C:\\Apps\\Ordovan\\binaries\\backend\\" + backend,
                                   backend};
    // Its name is not in the list of names, so it can be swept only through the python rule, while
    // the backend above is found by its name.
    const ProcessDescription server{"python.exe", "C:\\Apps\\Ordovan\\python\\python.exe",
                                    "python -m uvicorn main:app"};
    const ProcessDescription other_program{"notepad.exe", "C:\\Windows\\notepad.exe", "notepad"};
    const struct {
        const char* name;
        SnapshotProcess process;
        bool swept;
    } cases[] = {
        {"the user's backend", {named, self}, true},
        {"the user's backend, its name in other case",
         {{"ORDOVAN_BACKEND.EXE", named.executable, named.command_line}, self},
         true},
        {"the user's python server", {server, self}, true},
        {"another program of the user", {other_program, self}, false},
        {"another user's backend", {named, other_user}, false},
        {"another user's python server", {server, other_user}, false},
        {"another user's backend in the shell's session", {named, other_user_here}, false},
        {"the user's backend in another session", {named, self_elsewhere}, false},
        {"a backend whose owner cannot be told", {named, std::nullopt}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_swept(c.process, self, targets), c.swept);
        // The check by name may say yes too often but not too seldom: another user's backend has a
        // listed name and is still not swept, so nothing is asked of it for the cases that are
        // not.
        if (c.swept) {
            EXPECT_TRUE(may_be_swept(c.process.description.name, targets));
        }
    }
    // Without an application folder the python rule picks nothing: the server swept above, with
    // the same owner, is now left alone.
    const SweepTargets names_only{names, {}};
    EXPECT_FALSE(is_swept({server, self}, self, names_only));
    EXPECT_FALSE(may_be_swept("python.exe", names_only));
}

}  // namespace
}  // namespace ordovan::platform
