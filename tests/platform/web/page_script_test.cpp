/*
 * Runs the bridge script, built for a fixed test token, inside a JavaScript context and checks
 * both what the page sees and what it posts to the host. The PageScript fixture injects the script
 * in SetUp, so each fixture test starts with window.vexa present and nothing posted. Tests that
 * need another start, such as an inner frame or no webkit handler, build their own JsContext. A
 * posted message is the token's hex followed by request JSON: requests() checks and strips the
 * token, and reply() runs a host reply built by writeCompleteScript so that earlier invoke
 * promises settle. Table-driven cases read their rows from test data files.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/macos/web/bridge_scripts.hpp"
#include "platform/macos/web/page_script.hpp"
#include "platform/web/js_context.hpp"
#include "support/golden.hpp"

namespace kelvo {
namespace {

using testing::JsContext;
using testing::kTestPageToken;

PageToken testToken() {
    PageToken token;
    std::copy(kTestPageToken.begin(), kTestPageToken.end(), token.hex.begin());
    return token;
}

// A page with the bridge script injected as a web view injects it.
class PageScript : public ::testing::Test {
protected:
    // Injection must evaluate to "undefined"; any other result stops the test before it runs
    // against a missing bridge.
    void SetUp() override { ASSERT_EQ(page.run(pageScriptText(testToken())), "undefined"); }

    // The posted requests without their token (which every one of them must carry).
    std::vector<std::string> requests() {
        std::vector<std::string> texts;
        for (const std::string& message : page.posted()) {
            // A message that does not start with this token yields no value; it is then reported
            // and left out, so the returned list holds only request JSON.
            std::optional<std::string_view> request = stripPageToken(testToken(), message);
            EXPECT_TRUE(request.has_value()) << message;
            if (request) texts.emplace_back(*request);
        }
        return texts;
    }

    // Evaluates a reply script the way the host builds it.
    void reply(std::string_view replyText) {
        // The script returned is a view into this buffer, so it is run here, before the buffer
        // goes out of scope.
        std::array<char, 4096> buffer;
        Result<std::string_view> script = writeCompleteScript(buffer, replyText);
        ASSERT_TRUE(script.has_value());
        EXPECT_EQ(page.run(*script), "undefined");
    }

    JsContext page;
};

TEST_F(PageScript, EachCallSendsItsRequestOrThrowsItsTypeError) {
    // Each row is "call | expected", where expected is either "throws <message>" or "sends
    // <command> <payload JSON>".
    for (const std::string& line : testing::readLines("platform/web/page_calls.txt")) {
        std::size_t bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        std::string call = line.substr(0, bar);
        std::string expected = line.substr(bar + 3);
        // A fresh context for each row keeps the request id at 1 and makes posted() hold only this
        // call's messages.
        JsContext fresh;
        ASSERT_EQ(fresh.run(pageScriptText(testToken())), "undefined");
        // The wrapper turns a synchronous throw into the text "throws Name: message" rather than
        // letting it end the run.
        std::string outcome = fresh.run("(function () { try { " + call +
                                        "; return 'called'; } catch (e) { return 'throws ' + e.name + ': ' + "
                                        "e.message; } })()");
        std::vector<std::string> posted = fresh.posted();
        if (expected.starts_with("throws ")) {
            EXPECT_EQ(outcome, "throws TypeError: " + expected.substr(7)) << call;
            // A refused call must post nothing at all.
            EXPECT_TRUE(posted.empty()) << call;
            continue;
        }
        ASSERT_TRUE(expected.starts_with("sends ")) << line;
        // The command runs from after "sends " up to the next space, and the payload is the rest;
        // for example, "sends app.ping null" gives app.ping and null.
        std::string command = expected.substr(6, expected.find(' ', 6) - 6);
        std::string payload = expected.substr(6 + command.size() + 1);
        EXPECT_EQ(outcome, "called") << call;
        ASSERT_EQ(posted.size(), 1u) << call;
        // The whole posted text is compared: the token, then the request with its id as the string
        // "1".
        EXPECT_EQ(posted[0], std::string(kTestPageToken) + R"({"id":"1","command":")" + command + R"(","payload":)" +
                                 payload + "}")
            << call;
    }
}

// The keys a page names as typed ahead of its dialog, told by the window event the host raises,
// reach the host as plain keys: anything else in the answer is left out, flags are true only where
// they are; a page that names none, or whose listener fails, gives none.
TEST_F(PageScript, KeysTypedAheadOfADialogReachTheHostAsPlainKeys) {
    // The script is evaluated inside JSON.stringify, so its answer is compared as JSON text.
    const std::string ask = "JSON.stringify(" + std::string(kKeysAheadScript) + ")";
    EXPECT_EQ(page.run(ask), "[]");
    // This dispatchEvent answers only the keys-ahead event by pushing into event.detail; the
    // expected list shows that the string, null and non-string key are dropped, extra fields are
    // removed, a missing code becomes empty and shiftKey: 1 reads as false.
    page.run(
        "window.dispatchEvent = (event) => event.type === 'kelvo:keys-ahead' && event.detail.push({ key: 'a', code: "
        "'KeyA', ctrlKey: true, shiftKey: 1 }, 'b', null, { key: 5 }, { key: 'Enter', altKey: true, metaKey: true, "
        "extra: 'x' })");
    EXPECT_EQ(page.run(ask),
              R"([{"key":"a","code":"KeyA","ctrlKey":true,"shiftKey":false,"altKey":false,"metaKey":false},)"
              R"({"key":"Enter","code":"","ctrlKey":false,"shiftKey":false,"altKey":true,"metaKey":true}])");
    // A listener that throws must yield an empty list, not an error.
    page.run("window.dispatchEvent = () => { throw new Error('no keys'); }");
    EXPECT_EQ(page.run(ask), "[]");
}

// window.vexa and each of its families have exactly the members the page is promised, in order.
TEST_F(PageScript, TheBridgeObjectAndItsFamiliesHaveTheirMembersAndNoOthers) {
    // Rows are "object: a,b,c"; the comma-joined own property names must match exactly, so both
    // order and extra members count.
    for (const std::string& line : testing::readLines("platform/web/page_members.txt")) {
        const std::size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string object = line.substr(0, colon);
        EXPECT_EQ(page.run("Object.getOwnPropertyNames(" + object + ").join()"), line.substr(colon + 2)) << object;
    }
}

TEST_F(PageScript, WindowVexaIsFrozenAndCannotBeReplaced) {
    // Checks that vexa and each of its object-valued members are frozen.
    EXPECT_EQ(
        page.run(
            "Object.isFrozen(vexa) && Object.values(vexa).filter(m => typeof m === 'object').every(Object.isFrozen)"),
        "true");
    EXPECT_EQ(page.run("JSON.stringify(Object.getOwnPropertyDescriptor(window, 'vexa'), ['writable', 'enumerable', "
                       "'configurable'])"),
              R"({"writable":false,"enumerable":false,"configurable":false})");
    // None of these writes or deletes may take effect: afterwards vexa is still the first object
    // and both members are still functions.
    EXPECT_EQ(page.run("var first = vexa; window.vexa = {}; delete window.vexa; vexa.invoke = null; "
                       "vexa.os.openUrl = null; vexa === first && typeof vexa.invoke + typeof vexa.os.openUrl"),
              "functionfunction");
    // A second injection (here with another token) leaves the first object and its token in place.
    PageToken other = testToken();
    // Changing one hex character gives a token that differs from the first one.
    other.hex[0] = 'f';
    EXPECT_EQ(page.run(pageScriptText(other)), "undefined");
    EXPECT_EQ(page.run("vexa === first"), "true");
    page.run("vexa.invoke('app.ping')");
    // requests() strips only the first token, so this passing shows the ping went out with the
    // first token and with id 1.
    EXPECT_EQ(requests(), std::vector<std::string>{R"({"id":"1","command":"app.ping","payload":null})"});
}

TEST(PageScriptFrames, OnlyTheTopFrameGetsTheBridge) {
    JsContext frame;
    // Setting window.top to another object makes this context look like an inner frame; the script
    // must then define no vexa.
    frame.run("window.top = {}");
    EXPECT_EQ(frame.run(pageScriptText(testToken())), "undefined");
    EXPECT_EQ(frame.run("typeof window.vexa"), "undefined");
}

TEST_F(PageScript, RequestIdsCountFromOneAndRefusedCommandsUseNone) {
    // Invalid commands reject with a TypeError and use up no id, which is why the valid calls get
    // ids 1 and 2.
    page.run(
        "var log = []; vexa.invoke('').catch(e => log.push(e.name + ': ' + e.message)); vexa.invoke(7)"
        ".catch(e => log.push(e.message)); vexa.invoke('a'); vexa.invoke('b', {n: 1})");
    EXPECT_EQ(page.run("log.join('; ')"),
              "TypeError: command must be a non-empty string; command must be a non-empty string");
    EXPECT_EQ(requests(), (std::vector<std::string>{R"({"id":"1","command":"a","payload":null})",
                                                    R"({"id":"2","command":"b","payload":{"n":1}})"}));
    // A payload JSON cannot carry throws at the call, not through the promise.
    EXPECT_EQ(page.run("var cyclic = {}; cyclic.self = cyclic; vexa.invoke('c', cyclic)").substr(0, 16),
              "threw TypeError:");
}

TEST_F(PageScript, RepliesSettleTheirCallsOnce) {
    page.run(R"JS(
var log = [];
function track(promise, name) {
  promise.then(v => log.push(name + " ok " + JSON.stringify(v)), e => log.push(name + " failed " + e.message + " " + e.code));
}
for (const name of ["a", "b", "c", "d", "e"]) track(vexa.invoke("app." + name), name);
)JS");
    // An id sent as a number still settles call 2; ok false with no error gives the default
    // message with code internal_error; a second reply for id 4, an unknown id 9, empty text and
    // null change nothing in the log.
    reply(R"({"id":"1","ok":true})");
    reply(R"({"id":2,"ok":true,"result":{"bytes":6}})");
    reply(R"({"id":"3","ok":false})");
    reply(R"({"id":"4","ok":false,"error":{"code":"handler_failed","message":"NoOpenFile"}})");
    reply(R"({"id":"4","ok":true,"result":1})");
    reply(R"({"id":"9","ok":true})");
    reply("");
    reply("null");
    EXPECT_EQ(page.run("log.join('; ')"),
              "a ok null; b ok {\"bytes\":6}; c failed Native command failed internal_error; "
              "d failed NoOpenFile handler_failed");
    // A non-ASCII result reaches the page as the same string.
    reply(R"({"id":"5","ok":true,"result":"caf\u00e9"})");
    EXPECT_EQ(page.run("log[4]"), "e ok \"caf\u00e9\"");
}

TEST_F(PageScript, PostsThroughTheHandlerBoundAtDocumentStart) {
    // Replacing webkit.messageHandlers after injection does not redirect posts, because the script
    // keeps the handler it found when it ran.
    page.run(
        "window.webkit = {messageHandlers: {kelvoBridge: {postMessage: m => stolen.push(m)}}}; "
        "var stolen = []; vexa.invoke('app.after')");
    EXPECT_EQ(page.run("stolen.length"), "0");
    EXPECT_EQ(requests(), std::vector<std::string>{R"({"id":"1","command":"app.after","payload":null})"});
    // The token lives in the script's closure only: no member shows it.
    EXPECT_EQ(page.run("var seen = JSON.stringify(vexa); for (const family of Object.values(vexa)) { "
                       "seen += String(family); for (const member of Object.values(family)) seen += String(member); "
                       "} seen.includes('" +
                       std::string(kTestPageToken) + "')"),
              "false");
}

TEST(PageScriptTransport, FallsBackToTheSecondTransportThenFails) {
    JsContext page;
    // With no webkit and no second transport, invoke rejects with this message.
    page.run("delete window.webkit; var cef = []; var log = []");
    page.run(pageScriptText(testToken()));
    page.run("vexa.invoke('app.one').catch(e => log.push(e.message))");
    EXPECT_EQ(page.run("log.join()"), "kelvo bridge transport is unavailable");
    // Once kelvoCefBridge exists, later calls post through it; id 2 shows that the failed call
    // still used id 1.
    page.run("window.kelvoCefBridge = {postMessage: m => cef.push(m)}; vexa.invoke('app.two')");
    EXPECT_EQ(page.run("cef.join()"), std::string(kTestPageToken) + R"({"id":"2","command":"app.two","payload":null})");
}

TEST_F(PageScript, EventsReachListenersInOrderAndTheDomEvent) {
    // During the first emit, the second listener adds a listener and removes third; "first 1;
    // second; third" shows dispatch runs over the listeners present when it began.
    page.run(R"JS(
var calls = [];
const first = d => calls.push("first " + d.n);
const removeFirst = vexa.on("resize", first);
vexa.on("resize", d => { calls.push("second"); vexa.on("resize", () => calls.push("added later")); vexa.off("resize", third); });
const third = () => calls.push("third");
vexa.on("resize", third);
vexa.on("other", first);
)JS");
    // This is the emit script in the form the host sends it; dispatched, held by the test context,
    // must also show a DOM event named kelvo:resize carrying the same detail.
    page.run(R"(window.vexa&&window.vexa._emit("resize",{"n":1});)");
    EXPECT_EQ(page.run("calls.join('; ')"), "first 1; second; third");
    EXPECT_EQ(page.run("dispatched.map(e => e.type + ' ' + JSON.stringify(e.detail)).join()"),
              "kelvo:resize {\"n\":1}");
    // After removeFirst, resize reaches second and then the listener added later, while third,
    // removed during the previous emit, is gone.
    page.run("calls = []; removeFirst(); vexa._emit('resize', {n: 2}); vexa._emit('other', {n: 3})");
    EXPECT_EQ(page.run("calls.join('; ')"), "second; added later; first 3");
    // An event with no listeners still raises its DOM event.
    page.run("vexa._emit('quiet', null)");
    EXPECT_EQ(page.run("dispatched[dispatched.length - 1].type"), "kelvo:quiet");
}

TEST_F(PageScript, AThrowingListenerSilencesNeitherTheOthersNorTheDomEvent) {
    page.run(
        "var calls = []; vexa.on('drop:files', () => { throw new Error('listener broke'); }); "
        "vexa.on('drop:files', d => calls.push(d.paths[0]))");
    // The throwing listener does not stop the next one; its error appears in reported only after
    // microtasks run, so it is reported asynchronously.
    page.run(R"(window.vexa&&window.vexa._emit("drop:files",{"paths":["/a.vrs"]});)");
    EXPECT_EQ(page.run("calls.join()"), "/a.vrs");
    EXPECT_EQ(page.run("dispatched.length"), "1");
    EXPECT_EQ(page.run("reported.length"), "0");
    page.run("runMicrotasks()");
    EXPECT_EQ(page.run("reported.join()"), "listener broke");
}

TEST_F(PageScript, HandlesCarryTheResultAndAddressTheirView) {
    // Handles are built from each reply's result, and their later calls send its label and
    // windowId together with their own fields.
    page.run(
        "var handles = {}; vexa.webviews.create({label: 'side', url: 'vexa://app/s.html', width: 1, height: 1})"
        ".then(h => handles.web = h); vexa.views.create({label: 'ok', kind: 'button'}).then(h => handles.view = h)");
    reply(R"({"id":"1","ok":true,"result":{"label":"side","windowId":2,"url":"vexa://app/s.html"}})");
    reply(R"({"id":"2","ok":true,"result":{"label":"ok","windowId":2,"kind":"button"}})");
    EXPECT_EQ(page.run("Object.isFrozen(handles.web) && Object.isFrozen(handles.view) && handles.web.url"),
              "vexa://app/s.html");
    page.run(
        "handles.web.navigate('vexa://app/t.html'); handles.web.setZoom(2); handles.web.close(); "
        "handles.view.update({label: 'other', windowId: 9, text: 'Done'}); handles.view.setVisible(false); "
        "handles.view.focus()");
    std::vector<std::string> sent = requests();
    // Two create calls plus six handle calls make eight requests.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(
        sent[2],
        R"({"id":"3","command":"kelvo.webview.navigate","payload":{"label":"side","windowId":2,"url":"vexa://app/t.html"}})");
    EXPECT_EQ(sent[3],
              R"({"id":"4","command":"kelvo.webview.setZoom","payload":{"label":"side","windowId":2,"zoom":2}})");
    EXPECT_EQ(sent[4], R"({"id":"5","command":"kelvo.webview.close","payload":{"label":"side","windowId":2}})");
    // update ignores the label and windowId in its argument and sends the handle's own values
    // instead.
    EXPECT_EQ(sent[5],
              R"({"id":"6","command":"kelvo.view.update","payload":{"label":"ok","windowId":2,"text":"Done"}})");
    EXPECT_EQ(sent[6],
              R"({"id":"7","command":"kelvo.view.setVisible","payload":{"label":"ok","windowId":2,"visible":false}})");
    EXPECT_EQ(sent[7], R"({"id":"8","command":"kelvo.view.focus","payload":{"label":"ok","windowId":2}})");
}

TEST_F(PageScript, EventScriptsDeliverEscapedNamesAndRepairedDetails) {
    page.run("var got = []; vexa.on('say \"hi\" \\\\ there', d => got.push(d))");
    std::array<char, 256> buffer;
    // The detail's string ends in a lone 0xC3 byte; the check below expects "caf" plus U+FFFD,
    // which is four characters.
    Result<std::string_view> script = writeEmitScript(buffer, "say \"hi\" \\ there", "[\"caf\xC3\"]");
    ASSERT_TRUE(script.has_value());
    page.run(*script);
    EXPECT_EQ(page.run("got.length + ' ' + got[0][0].length + ' ' + got[0][0].charCodeAt(3).toString(16)"), "1 4 fffd");
}

}  // namespace
}  // namespace kelvo
