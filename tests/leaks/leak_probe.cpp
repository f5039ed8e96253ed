// kelvo-leak-probe <place> <leak|none>: runs one call of its own from a GLib main loop, the way the
// program's code is run, and with "leak" that call loses what it allocated. The leak check of a
// sanitizer build must then report the loss, naming the call (kelvoProbeLoses), whatever library
// frames lie under it; with "none" the same run must end without a report, so that the libraries'
// own allocations of that run stay quiet. The places:
//   idle    a task the main loop runs (g_idle_add)
//   signal  a handler of a GTK object's signal, emitted from such a task
//   script  a function a script calls (JavaScriptCore), evaluated from such a task
#include <glib.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>

#include <cstdio>
#include <cstring>

namespace {

bool leaking = false;
// The allocation goes through here, so that the compiler keeps it.
int* volatile lastAllocation = nullptr;

// Allocates and, when leaking, forgets the allocation: nothing points to it afterwards.
[[gnu::noinline]] void kelvoProbeLoses() {
    lastAllocation = new int[10];
    if (!leaking) delete[] lastAllocation;
    lastAllocation = nullptr;
}

void onValueChanged(GtkAdjustment*, gpointer) { kelvoProbeLoses(); }

void onScriptCall(gpointer) { kelvoProbeLoses(); }

gboolean runIdle(gpointer) {
    kelvoProbeLoses();
    return G_SOURCE_REMOVE;
}

gboolean runSignal(gpointer) {
    GtkAdjustment* adjustment = gtk_adjustment_new(0, 0, 10, 1, 1, 0);
    g_object_ref_sink(adjustment);
    g_signal_connect(adjustment, "value-changed", G_CALLBACK(onValueChanged), nullptr);
    gtk_adjustment_set_value(adjustment, 5);
    g_object_unref(adjustment);
    return G_SOURCE_REMOVE;
}

gboolean runScript(gpointer) {
    JSCContext* context = jsc_context_new();
    JSCValue* function =
        jsc_value_new_function(context, "probe", G_CALLBACK(onScriptCall), nullptr, nullptr, G_TYPE_NONE, 0);
    jsc_context_set_value(context, "probe", function);
    g_object_unref(function);
    static constexpr char kCall[] = "probe();";
    g_object_unref(jsc_context_evaluate(context, kCall, static_cast<gssize>(std::strlen(kCall))));
    g_object_unref(context);
    return G_SOURCE_REMOVE;
}

gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    GSourceFunc run = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "idle") == 0) run = runIdle;
    if (argc == 3 && std::strcmp(argv[1], "signal") == 0) run = runSignal;
    if (argc == 3 && std::strcmp(argv[1], "script") == 0) run = runScript;
    if (run == nullptr || (std::strcmp(argv[2], "leak") != 0 && std::strcmp(argv[2], "none") != 0)) {
        std::fprintf(stderr, "usage: kelvo-leak-probe idle|signal|script leak|none\n");
        return 2;
    }
    leaking = std::strcmp(argv[2], "leak") == 0;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(run, nullptr);
    g_idle_add(quit, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
