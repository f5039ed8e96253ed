// A clipboard keeper as desktops run them: it asks for the clipboard's text through GTK's own
// clipboard every half second, waiting for each answer as GTK does (a request left unanswered holds
// every later one until GTK gives it up), and keeps the last text it read in the file FILE
// (written whole, then renamed into place). Run as `gtk_clipboard_keeper FILE`, until it is ended.

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

struct Kept {
    std::string file;
    std::string text;
};

gboolean poll(gpointer data) {
    auto& kept = *static_cast<Kept*>(data);
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (text != nullptr && kept.text != text) {
        kept.text = text;
        const std::string part = kept.file + ".part";
        if (g_file_set_contents(part.c_str(), text, -1, nullptr)) std::rename(part.c_str(), kept.file.c_str());
    }
    g_free(text);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(nullptr, nullptr)) return 2;
    Kept kept{argv[1], {}};
    g_timeout_add(500, poll, &kept);
    gtk_main();
    return 0;
}
