/*
 * Turns what the engine reports during a run into a trace of one JSON object a line, and
 * separately prints the scene tree as indented text. Each reporting method starts from header(),
 * adds its own fields and passes the object to emit(), which writes to the file the runner opened
 * and flushes after the driver's shutdown. dumpScene() does not touch the trace: it returns a
 * string, which the script player writes out for a dump line once the frame is drawn.
 */
#include "platform/headless/trace_writer.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"

namespace platform {

using Json = nlohmann::ordered_json;

// Text from the game may hold bytes that are not UTF-8; they must not abort the trace.
static std::string text(std::string_view s) {
    // Copies the bytes unchanged; bad UTF-8 is dealt with later, in emit's dump.
    return std::string(s);
}

template <class J>
void TraceWriter::emit(J& event) {
    // An indent of -1 keeps the object on one line, and line breaks inside strings come out
    // escaped. The replace handler puts U+FFFD for invalid UTF-8, where the default handler would
    // throw.
    std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), out_);
}

// The ordered JSON type keeps insertion order, so every line begins with frame and event, then the
// caller's fields.
static Json header(engine::Engine& e, const char* kind) {
    Json j;
    j["frame"] = e.frame();
    j["event"] = kind;
    return j;
}

void TraceWriter::log(std::string_view t) {
    Json j = header(engine_, "log");
    j["text"] = text(t);
    emit(j);
}

void TraceWriter::hostCall(std::string_view method, const std::vector<engine::HostArg>& args) {
    Json j = header(engine_, "host");
    j["method"] = text(method);
    // Made an array explicitly, so that a call without arguments gives [] and not null.
    Json a = Json::array();
    for (const auto& arg : args)
        std::visit([&](const auto& v) { a.push_back(v); }, arg);
    j["args"] = a;
    emit(j);
}

void TraceWriter::query(std::string_view method, int result) {
    Json j = header(engine_, "query");
    j["method"] = text(method);
    j["result"] = result;
    emit(j);
}

void TraceWriter::audio(std::string_view source, bool play, std::string_view clip) {
    Json j = header(engine_, "audio");
    j["source"] = text(source);
    j["action"] = play ? "play" : "stop";
    j["clip"] = text(clip);
    emit(j);
}

void TraceWriter::volume(std::string_view source, float v) {
    Json j = header(engine_, "volume");
    j["source"] = text(source);
    // The float widens to double, so 0.1f is written as 0.10000000149011612.
    j["volume"] = v;
    emit(j);
}

void TraceWriter::particles(std::string_view source, bool play) {
    Json j = header(engine_, "particles");
    j["source"] = text(source);
    j["action"] = play ? "play" : "stop";
    emit(j);
}

void TraceWriter::pref(std::string_view key, int value) {
    Json j = header(engine_, "pref");
    j["key"] = text(key);
    j["value"] = value;
    emit(j);
}

void TraceWriter::android(std::string_view object, std::string_view method,
                          const std::vector<engine::JavaArg>& args) {
    Json j = header(engine_, "android");
    j["object"] = text(object);
    j["method"] = text(method);
    Json a = Json::array();
    for (const auto& arg : args)
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // A reference to a Java object is written as its name; the other argument types go
                // in as plain JSON values.
                if constexpr (std::is_same_v<T, engine::JavaRef>)
                    a.push_back(v.name);
                else
                    a.push_back(v);
            },
            arg);
    j["args"] = a;
    emit(j);
}

void TraceWriter::download(std::string_view url, int status, size_t bytes, std::string_view error) {
    Json j = header(engine_, "download");
    j["url"] = text(url);
    // An empty error decides the form: status and bytes, or else the error alone.
    if (error.empty()) {
        j["status"] = status;
        j["bytes"] = bytes;
    } else {
        j["error"] = text(error);
    }
    emit(j);
}

// A number as the dump prints it: to `decimals` places, without trailing zeros ("540",
// "12.5", "0.75").
static std::string number(float v, int decimals) {
    // Room for the largest float at 3 places: sign, 39 digits, point, 3 decimals and the
    // terminator make 45.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    std::string t = buf;
    // Without a point the zeros are significant: "540" must not become "54". With one, "540.0" is
    // cut to "540." and then to "540".
    if (t.find('.') != std::string::npos) {
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
    }
    // A tiny negative rounds to minus zero: -0.01 at one place gives "-0.0", then "-0".
    return t == "-0" ? "0" : t;
}

// One object a line: a line break inside a name or a text is written \n (and a carriage
// return \r), so that a label of several lines (the consent text) stays on its object's line.
static void appendOneLine(std::string& out, std::string_view line) {
    for (char ch : line) {
        if (ch == '\n')
            out += "\\n";
        else if (ch == '\r')
            out += "\\r";
        else
            out += ch;
    }
}

static void dumpObject(engine::SceneObject& o, int depth, std::string& out) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    std::string line = o.name();
    line += o.activeSelf() ? (o.activeInHierarchy() ? " active" : " active(hidden by parent)")
                           : " inactive";
    for (auto& c : o.components()) {
        if (c->destroyed()) continue;
        line += ' ';
        line += c->typeName();
        std::string detail = c->describe();
        // A component's own description wins; the casts below serve only those that give none.
        if (detail.empty()) {
            if (auto* t = dynamic_cast<engine::Text*>(c.get()))
                detail = "\"" + t->text + "\"" + (t->font ? " font=" + t->font->name : "");
            else if (auto* im = dynamic_cast<engine::Image*>(c.get()))
                detail = "sprite=" + (im->sprite ? im->sprite->name : std::string("none"));
            else if (auto* sr = dynamic_cast<engine::SpriteRenderer*>(c.get()))
                detail = "sprite=" + (sr->sprite ? sr->sprite->name : std::string("none"));
            else if (auto* sl = dynamic_cast<engine::Slider*>(c.get()))
                detail = "value=" + number(sl->value(), 3);
        }
        // A disabled slider at 0.5 shows as (disabled value=0.5).
        if (!c->enabled()) detail = detail.empty() ? "disabled" : "disabled " + detail;
        if (!detail.empty()) line += "(" + detail + ")";
    }
    // Where an interface object is on the screen, in pixels from the bottom left.
    if (auto* rt = o.GetComponent<engine::RectTransform>()) {
        glm::vec4 r = rt->screenRect();
        line += " rect=(" + number(r.x, 1) + "," + number(r.y, 1) + "," + number(r.z, 1) + "," +
                number(r.w, 1) + ")";
    }
    // Escaped as a whole, before the real line break is added, so names and descriptions are both
    // covered.
    appendOneLine(out, line);
    out += '\n';
    // Children follow their parent, two spaces deeper, inactive ones included.
    for (int i = 0; i < o.childCount(); ++i)
        dumpObject(o.child(i), depth + 1, out);
}

std::string dumpScene(engine::Engine& engine) {
    std::string out;
    for (auto& r : engine.roots())
        dumpObject(*r, 0, out);
    return out;
}

}  // namespace platform
