// ./run.sh without a display, given the program already built: it runs the program on a virtual
// display of its own, and however the program is ended, nothing it started is left running. This
// test process adopts every process the script leaves without a parent (it is their subreaper),
// so that none of them escapes the count.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <map>

#include "program/program_run.hpp"

namespace kelvo {
namespace {

using namespace std::chrono_literals;

// The processes descending from this one, by process id, with their names (/proc/<id>/comm).
std::map<pid_t, std::string> descendants() {
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    for (dirent* entry = proc ? readdir(proc.get()) : nullptr; entry != nullptr; entry = readdir(proc.get())) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        const std::string stat = testing::readFile("/proc/" + std::to_string(pid) + "/stat");
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream rest(stat.substr(end + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[pid] = parent;
        names[pid] = stat.substr(stat.find('(') + 1, end - stat.find('(') - 1);
    }
    std::map<pid_t, std::string> found;
    for (const auto& [pid, parent] : parents) {
        for (pid_t at = parent; at > 1; at = parents.count(at) ? parents[at] : 0) {
            if (at == ::getpid()) {
                found[pid] = names[pid];
                break;
            }
        }
    }
    return found;
}

std::string describe(const std::map<pid_t, std::string>& processes) {
    std::string text;
    for (const auto& [pid, name] : processes) text += " " + name + " (" + std::to_string(pid) + ")";
    return text.empty() ? " none" : text;
}

bool anyNamed(const std::map<pid_t, std::string>& processes, std::string_view prefix) {
    for (const auto& entry : processes)
        if (entry.second.starts_with(prefix)) return true;
    return false;
}

// Reaps the processes this one adopted that have ended.
void reapAdopted() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

TEST(RunScript, WithoutADisplayTheProgramEndsAsAskedAndLeavesNothingRunning) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::ifstream table(std::string(KELVO_TEST_DATA_DIR) + "/program/run_script_endings.txt");
    ASSERT_TRUE(table.is_open());
    int rows = 0;
    for (std::string ending; std::getline(table, ending);) {
        if (ending.empty() || ending.starts_with('#')) continue;
        SCOPED_TRACE(ending);
        ++rows;
        const std::string folder = testing::makeOutputFolder("run-script-" + std::to_string(rows));
        const std::string home = folder + "/home";
        const std::string temporary = folder + "/tmp";
        const std::string log = home + "/Library/Logs/com.example.vostra-studio.app/kelvo.jsonl";
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(temporary);
        // A first start without a display, its temporary files in a folder of the test's own.
        std::vector<std::string> environment{"TMPDIR=" + temporary, std::string("KELVO_RUN_PROGRAM=") + KELVO_PROGRAM};
        for (const std::string& entry : testing::firstStartEnvironment(home)) {
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("XAUTHORITY=") &&
                !entry.starts_with("WAYLAND_DISPLAY=") && !entry.starts_with("TMPDIR="))
                environment.push_back(entry);
        }
        std::optional<testing::ProgramRun> run;
        run.emplace(environment, folder, folder + "/stderr.txt", testing::ProgramStart::run_script,
                    folder + "/stdout.txt");
        ASSERT_TRUE(run->started());
        const pid_t pid = run->pid();

        // Its line names its own process, once the program runs there; the page loads.
        std::string line;
        EXPECT_TRUE(testing::waitUntil(60s, [&] {
            line = testing::readFile(folder + "/stdout.txt");
            return line.ends_with('\n') || run->wait(0ms);
        }));
        const std::string id = std::to_string(pid);
        EXPECT_EQ(line, "Vostra Studio runs as process " + id +
                            ". End it by closing its window, with Ctrl+C, or with: kill -TERM " + id + "\n");
        EXPECT_TRUE(testing::waitUntil(60s, [&] {
            return testing::readFile(log).find(R"("name":"app.start")") != std::string::npos || run->wait(0ms);
        })) << run->written();
        // What must go with the program runs: the virtual display and the web engine's processes.
        const std::map<pid_t, std::string> running = descendants();
        EXPECT_TRUE(anyNamed(running, "Xvfb") && anyNamed(running, "WebKitWebProces")) << describe(running);

        if (ending == "SIGTERM") {
            run->signal(SIGTERM);
            EXPECT_TRUE(run->endsWith(0, 60s));
            std::istringstream lines(testing::readFile(log));
            std::string last;
            for (std::string record; std::getline(lines, record);) last = record;
            EXPECT_NE(last.find(R"("name":"runtime.done")"), std::string::npos) << last;
        } else {
            ::kill(-pid, SIGINT);
            EXPECT_TRUE(run->wait(60s).has_value()) << "the program still ran a minute after Ctrl+C";
        }
        run.reset();

        // Whatever is still there a minute later is named, and ended by the test.
        std::map<pid_t, std::string> left;
        const auto gone = [&] {
            reapAdopted();
            left = descendants();
            return left.empty();
        };
        EXPECT_TRUE(testing::waitUntil(60s, gone)) << "left running:" << describe(left);
        for (const int number : {SIGTERM, SIGKILL}) {
            for (const auto& entry : left) ::kill(entry.first, number);
            testing::waitUntil(10s, gone);
        }
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            kept.push_back(entry.path().filename().string());
        EXPECT_TRUE(kept.empty()) << "left in the temporary folder: " << ::testing::PrintToString(kept);
        if (!::testing::Test::HasFailure()) std::filesystem::remove_all(folder);
    }
    EXPECT_GE(rows, 2);
}

}  // namespace
}  // namespace kelvo
