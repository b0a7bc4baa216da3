// What a screen reader gets over the accessibility bus (AT-SPI): every read-only field of the
// main window and the about box reads its shown text through the Text interface, read-only and
// not editable, the function list is labelled by "Function", and the picture is a canvas named
// "Picture" whose description tells its keys.
//
// Run by atspi_session.sh on a private X server and D-Bus session. The program starts itself
// again as the windows ("show"), which print every read-only field as name TAB text, and reads
// them back over the bus as a screen reader would. Exit 77 where the bus cannot be had.
#include "U1.h"
#include "U3.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atspi/atspi.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int showWindows(int argc, char **argv)
{
    QApplication app(argc, argv);
    TForm1 w(TForm1::Options { false });
    w.show();
    TForm3 about(&w);
    about.setVersion("0.9.0.0");
    about.show();
    QTimer::singleShot(0, [&] {
        // A render first, so that the progress fields hold figures too.
        w.findChild<QPushButton *>("Button1")->click();
        for (QWidget *window : std::initializer_list<QWidget *> { &w, &about })
            for (QLineEdit *e : window->findChildren<QLineEdit *>())
                if (e->isReadOnly() && e->window() == window)
                    std::printf("%s\t%s\n", qPrintable(e->accessibleName()), qPrintable(e->text()));
        // View > Go to, whose fields are for typing in.
        w.findChild<QAction *>("GoTo1")->trigger();
        if (QWidget *goTo = w.findChild<QWidget *>("GoToDialog"))
            for (QLineEdit *e : goTo->findChildren<QLineEdit *>())
                std::printf("edit:%s\t%s\n", qPrintable(e->accessibleName()), qPrintable(e->text()));
        std::printf("end\n");
        std::fflush(stdout);
    });
    // Ends when the reader closes the pipe it reads the fields from, or after a minute.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

struct Node {
    std::string name, description;
    AtspiRole role;
    bool hasText;
    std::string text;
    bool readOnly, editable;
    std::vector<std::string> labelledBy;
};

std::string take(gchar *s)
{
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

void walk(AtspiAccessible *a, std::vector<Node> &out, int depth)
{
    if (!a || depth > 40)
        return;
    Node n;
    n.name = take(atspi_accessible_get_name(a, nullptr));
    n.role = atspi_accessible_get_role(a, nullptr);
    n.description = take(atspi_accessible_get_description(a, nullptr));
    AtspiText *text = atspi_accessible_get_text_iface(a);
    n.hasText = text != nullptr;
    if (text) {
        n.text = take(atspi_text_get_text(text, 0, -1, nullptr));
        g_object_unref(text);
    }
    AtspiStateSet *states = atspi_accessible_get_state_set(a);
    n.readOnly = atspi_state_set_contains(states, ATSPI_STATE_READ_ONLY);
    n.editable = atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
    g_object_unref(states);
    if (GArray *relations = atspi_accessible_get_relation_set(a, nullptr)) {
        for (guint i = 0; i < relations->len; ++i) {
            AtspiRelation *r = g_array_index(relations, AtspiRelation *, i);
            if (atspi_relation_get_relation_type(r) == ATSPI_RELATION_LABELLED_BY)
                for (gint k = 0; k < atspi_relation_get_n_targets(r); ++k) {
                    AtspiAccessible *t = atspi_relation_get_target(r, k);
                    n.labelledBy.push_back(take(atspi_accessible_get_name(t, nullptr)));
                    g_object_unref(t);
                }
            g_object_unref(r);
        }
        g_array_free(relations, TRUE);
    }
    out.push_back(n);
    const gint children = atspi_accessible_get_child_count(a, nullptr);
    for (gint i = 0; i < children; ++i) {
        AtspiAccessible *c = atspi_accessible_get_child_at_index(a, i, nullptr);
        walk(c, out, depth + 1);
        if (c)
            g_object_unref(c);
    }
}

// The application of process `pid` on the desktop, once it has registered.
AtspiAccessible *findApplication(pid_t pid)
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const gint n = atspi_accessible_get_child_count(desktop, nullptr);
        for (gint i = 0; i < n; ++i) {
            AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (app && pid_t(atspi_accessible_get_process_id(app, nullptr)) == pid) {
                g_object_unref(desktop);
                return app;
            }
            if (app)
                g_object_unref(app);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    g_object_unref(desktop);
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "show") == 0)
        return showWindows(argc, argv);

    if (atspi_init() > 1) {
        std::printf("skipped: no accessibility bus\n");
        return 77;
    }
    int fromWindows[2];
    if (::pipe(fromWindows) != 0)
        return 1;
    const pid_t windows = ::fork();
    if (windows == 0) {
        ::dup2(fromWindows[1], STDOUT_FILENO);
        ::close(fromWindows[0]);
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        ::execl("/proc/self/exe", argv[0], "show", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fromWindows[1]);
    FILE *in = ::fdopen(fromWindows[0], "r");
    std::multiset<std::pair<std::string, std::string>> expected, editable;
    char line[4096];
    while (std::fgets(line, sizeof line, in)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        if (l == "end")
            break;
        const bool edit = l.rfind("edit:", 0) == 0;
        if (edit)
            l.erase(0, 5);
        const std::size_t tab = l.find('\t');
        (edit ? editable : expected)
            .insert({ l.substr(0, tab), tab == std::string::npos ? "" : l.substr(tab + 1) });
    }
    int failures = 0;
    AtspiAccessible *app = expected.empty() ? nullptr : findApplication(windows);
    if (!app) {
        std::printf("FAIL the windows did not appear on the accessibility bus\n");
        failures = 1;
    } else {
        // The windows register their tree a little after they show: read until it holds them.
        std::vector<Node> nodes;
        for (int attempt = 0; attempt < 50; ++attempt) {
            nodes.clear();
            walk(app, nodes, 0);
            int texts = 0;
            for (const Node &n : nodes)
                texts += n.hasText && n.readOnly;
            int edits = 0;
            for (const Node &n : nodes)
                edits += n.hasText && n.editable;
            if (texts >= int(expected.size()) && edits >= int(editable.size()))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::multiset<std::pair<std::string, std::string>> seen;
        for (const Node &n : nodes)
            if (n.hasText && n.readOnly && !n.editable)
                seen.insert({ n.name, n.text });
        for (const auto &want : expected) {
            if (seen.count(want) >= expected.count(want)) {
                std::printf("ok   %s reads \"%s\"\n", want.first.c_str(), want.second.c_str());
            } else {
                std::printf("FAIL %s does not read \"%s\" as read-only text\n", want.first.c_str(),
                    want.second.c_str());
                ++failures;
            }
        }
        // Go to's fields: named, editable, holding the view's place; the spacing field tells
        // that it takes a zoom factor too.
        std::multiset<std::pair<std::string, std::string>> typed;
        for (const Node &n : nodes)
            if (n.hasText && n.editable && !n.readOnly)
                typed.insert({ n.name, n.text });
        if (editable.size() != 4) {
            std::printf("FAIL the Go to dialog has %zu fields, not 4\n", editable.size());
            ++failures;
        }
        for (const auto &want : editable) {
            const bool ok = typed.count(want) >= editable.count(want);
            std::printf("%s %s is editable and reads \"%s\"\n", ok ? "ok  " : "FAIL",
                want.first.c_str(), want.second.c_str());
            failures += !ok;
        }
        bool zoomTold = false;
        for (const Node &n : nodes)
            zoomTold |= n.name == "Pixel spacing or zoom" && n.description.find("zoom factor") != std::string::npos;
        std::printf("%s the spacing field's description tells of the zoom factor\n", zoomTold ? "ok  " : "FAIL");
        failures += !zoomTold;
        bool labelled = false;
        for (const Node &n : nodes)
            if (n.role == ATSPI_ROLE_COMBO_BOX)
                for (const std::string &l : n.labelledBy)
                    labelled |= l == "Function";
        std::printf(
            "%s the function list is labelled by \"Function\"\n", labelled ? "ok  " : "FAIL");
        failures += !labelled;
        // The picture, which takes the keyboard focus, is a canvas with a name and its keys.
        bool picture = false;
        for (const Node &n : nodes)
            picture |= n.name == "Picture" && n.role == ATSPI_ROLE_CANVAS
                && n.description.find("plus or equals zooms in") != std::string::npos
                && n.description.find("the arrow keys move the view") != std::string::npos;
        std::printf("%s the picture is a canvas named \"Picture\" that tells its keys\n",
            picture ? "ok  " : "FAIL");
        failures += !picture;
        g_object_unref(app);
    }
    std::fclose(in);
    ::kill(windows, SIGTERM);
    ::waitpid(windows, nullptr, 0);
    std::printf("%zu fields, %d failures\n", expected.size(), failures);
    return failures ? 1 : 0;
}
