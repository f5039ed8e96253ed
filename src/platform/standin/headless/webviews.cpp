// Headless web views: records of what the host asked of each web view, and scripted pages. A
// page here runs no script: the test posts its messages, makes its requests and follows its links,
// and what the host evaluates in it is recorded.

#include <algorithm>
#include <cstdio>

#include "platform/standin/headless/headless_state.hpp"

namespace kelvo::standin {

namespace {

using HeadlessWebView = HeadlessStandIn::WebView;

// Numbers come from `create`: the third web view made reads "n=3".
std::string describe(const HeadlessWebView& view) { return joinText({"n=", std::to_string(view.number)}); }

std::string rectText(const RectD& r) {
    char text[128];
    // `%g` drops trailing zeros, so a frame at 0,0 sized 800 by 600 reads "0,0 800x600".
    std::snprintf(text, sizeof text, "%g,%g %gx%g", r.x, r.y, r.width, r.height);
    return text;
}

// Runs `act` on the web view from the main queue, unless it is gone by then.
template <class Act>
void postToView(HeadlessState& state, HeadlessWebView& view, Act act) {
    // The task keeps a pointer rather than the reference. `destroy` here only sets the flag and
    // keeps the record, so the check runs when the task does, not when it is posted.
    HeadlessWebView* target = &view;
    state.post([target, act = std::move(act)]() mutable {
        if (!target->destroyed) act(*target);
    });
}

// A navigation as a web view goes through it: decided by the host, then committed and finished.
void navigate(HeadlessState& state, HeadlessWebView& view, std::string url, NavigationKind kind) {
    // The decision, commit and finish all happen later, in one main-loop task, so the host is
    // never called back while it is still calling `loadUrl`, `loadHtml`, `reload` or
    // `pageNavigate`.
    postToView(state, view, [&state, url = std::move(url), kind](HeadlessWebView& target) {
        const WebViewEvents& events = target.events;
        ViewRef ref = headlessViewRef(target);
        // Without a `decideNavigation` callback every navigation is allowed. The host's own loads
        // are asked too.
        bool allowed = events.decideNavigation == nullptr ||
                       events.decideNavigation(events.context, ref, NavigationAction{url, kind});
        state.note(std::string("webview.decide ") + describe(target) + (allowed ? " allow " : " cancel ") + url);
        // A new-window request is decided and logged but never loaded. The destroyed check is
        // needed because `decideNavigation` may destroy the view.
        if (!allowed || kind == NavigationKind::new_window || target.destroyed) return;
        target.uri = url;
        // Given HTML is kept only while the view stays at about:blank. Going anywhere else drops
        // it, so a later `reload` loads the URL instead.
        if (url != "about:blank") target.html.reset();
        if (events.committed != nullptr) events.committed(events.context, ref, url);
        // `committed` may destroy the view, and `finished` must not follow then.
        if (target.destroyed) return;
        if (events.finished != nullptr) events.finished(events.context, ref);
    });
}

ViewRef create(void* self, const WebViewDescription& description) {
    HeadlessState& state = headlessState(self);
    auto view = std::make_unique<HeadlessWebView>();
    // `webViews` only grows here and `destroy` does not shrink it, so each number is one more than
    // the views made before.
    view->number = state.webViews.size() + 1;
    view->window = description.window;
    view->frame = description.frame;
    view->followsWindow = description.followsWindow;
    view->transparent = description.transparent;
    view->scheme = std::string(description.scheme);
    view->events = description.events;
    state.note(joinText({"webview.create ", describe(*view), " frame=", rectText(description.frame),
                         description.followsWindow ? " follows" : "", description.transparent ? " transparent" : "",
                         description.scheme.empty() ? "" : " scheme=", view->scheme}));
    ViewRef ref = headlessViewRef(*view);
    // Pushed at the back, which is the top of the window's stack.
    state.stacks[description.window].push_back(ref);
    state.webViews.push_back(std::move(view));
    return ref;
}

void destroy(void* self, ViewRef ref) {
    HeadlessState& state = headlessState(self);
    HeadlessWebView& view = headlessWebView(ref);
    state.note(joinText({"webview.destroy ", describe(view)}));
    // Tasks already queued for this view see the flag and do nothing.
    view.destroyed = true;
    view.sinks.clear();
    view.handlers.clear();
    std::erase(state.stacks[view.window], ref);
}

void setFrame(void* self, ViewRef ref, RectD frame, bool followsWindow) {
    HeadlessWebView& view = headlessWebView(ref);
    view.frame = frame;
    view.followsWindow = followsWindow;
    headlessState(self).note(
        joinText({"webview.frame ", describe(view), " frame=", rectText(frame), followsWindow ? " follows" : ""}));
}

void loadUrl(void* self, ViewRef ref, std::string_view url) {
    HeadlessState& state = headlessState(self);
    HeadlessWebView& view = headlessWebView(ref);
    view.loads.push_back(joinText({"url ", url}));
    // Dropped at once, so given HTML cannot survive a load of a URL, even a load of about:blank
    // itself.
    view.html.reset();
    state.note(joinText({"webview.load ", describe(view), " url=", url}));
    navigate(state, view, std::string(url), NavigationKind::navigate);
}

void loadHtml(void* self, ViewRef ref, std::string_view html) {
    HeadlessState& state = headlessState(self);
    HeadlessWebView& view = headlessWebView(ref);
    view.loads.push_back(joinText({"html ", html}));
    // Stored before the navigation is decided. A refused navigation leaves the HTML set while
    // `uri` stays unchanged.
    view.html = std::string(html);
    state.note(joinText({"webview.load ", describe(view), " html"}));
    navigate(state, view, "about:blank", NavigationKind::navigate);
}

// The document shown comes again: a page shown from a given HTML text shows that text.
void reload(void* self, ViewRef ref) {
    HeadlessState& state = headlessState(self);
    HeadlessWebView& view = headlessWebView(ref);
    // Both are needed. After `loadHtml` and then a page navigation to a URL, `html` was reset, so
    // this records "reload <url>".
    const bool givenHtml = view.html && view.uri == "about:blank";
    view.loads.push_back(givenHtml ? joinText({"reload html ", *view.html}) : joinText({"reload ", view.uri}));
    state.note(joinText({"webview.reload ", describe(view)}));
    // Reload goes through the same decide, commit and finish as any load. Given HTML stays,
    // because the URL is about:blank.
    navigate(state, view, view.uri, NavigationKind::navigate);
}

void setZoom(void* self, ViewRef ref, double zoom) {
    HeadlessWebView& view = headlessWebView(ref);
    view.zoom = zoom;
    char line[64];
    // A zoom of 1.25 logs " zoom=1.25".
    std::snprintf(line, sizeof line, " zoom=%g", zoom);
    headlessState(self).note(joinText({"webview.zoom ", describe(view), line}));
}

void restack(void* self, WindowRef window, std::span<const ViewRef> bottomToTop) {
    HeadlessState& state = headlessState(self);
    // An unknown window gets an empty stack here.
    std::vector<ViewRef>& stack = state.stacks[window];
    std::string line = "webview.restack";
    for (ViewRef ref : bottomToTop) {
        // Erase then push moves each listed view to the top in turn. Stack [a,b,c] restacked with
        // [a,b] becomes [c,a,b]; a view not yet in the stack is added.
        std::erase(stack, ref);
        stack.push_back(ref);
        line.append(" ").append(headlessViewName(state, ref));
    }
    state.note(line);
}

void setCoveredRects(void*, ViewRef ref, std::span<const RectD> rects) {
    // Only recorded for tests; no log line is written.
    headlessWebView(ref).coveredRects.assign(rects.begin(), rects.end());
}

void showInspector(void* self, ViewRef ref) {
    HeadlessWebView& view = headlessWebView(ref);
    view.inspectorShown = true;
    headlessState(self).note(joinText({"webview.inspector ", describe(view)}));
}

}  // namespace

WebViewService headlessWebViews() {
    WebViewService webviews;
    // Fills every function the macro names from the same-named functions above.
    KELVO_STANDIN_FILL(webviews, KELVO_STANDIN_WEBVIEW_FUNCTIONS)
    return webviews;
}

std::vector<HeadlessStandIn::WebView*> HeadlessStandIn::webViews() {
    std::vector<WebView*> all;
    // Destroyed views stay listed, with their flag set.
    for (auto& view : state_->webViews) all.push_back(view.get());
    return all;
}

HeadlessStandIn::WebView& HeadlessStandIn::webView(ViewRef ref) { return headlessWebView(ref); }
// `headlessViewRef` takes a non-const reference; the view is not changed.
ViewRef HeadlessStandIn::ref(const WebView& view) { return headlessViewRef(const_cast<WebView&>(view)); }

std::vector<ViewRef> HeadlessStandIn::stack(WindowRef window) const {
    auto found = state_->stacks.find(window);
    // Returns a copy, empty for a window with no stack. Unlike `restack`, no entry is created.
    return found == state_->stacks.end() ? std::vector<ViewRef>{} : found->second;
}

void HeadlessStandIn::pageNavigate(ViewRef ref, std::string_view url, NavigationKind kind) {
    // A page's own request takes the host-load path, so the host decides it.
    navigate(*state_, headlessWebView(ref), std::string(url), kind);
}

void HeadlessStandIn::userDropFilesOnWebView(ViewRef ref, std::string_view nulSeparatedPaths) {
    // The paths are copied, since the caller's view may end before the task runs.
    postToView(*state_, headlessWebView(ref), [paths = std::string(nulSeparatedPaths)](HeadlessWebView& target) {
        if (target.events.filesDropped != nullptr) {
            target.events.filesDropped(target.events.context, headlessViewRef(target), paths);
        }
    });
}

void HeadlessStandIn::pageProcessEnds(ViewRef ref, WebProcessEnd reason) {
    // Only reported to the host; the view's `uri` and HTML are left as they were.
    postToView(*state_, headlessWebView(ref), [reason](HeadlessWebView& target) {
        if (target.events.processEnded != nullptr) {
            target.events.processEnded(target.events.context, headlessViewRef(target), reason);
        }
    });
}

}  // namespace kelvo::standin
