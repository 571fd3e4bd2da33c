/*
 * Replays a recorded demo through the game without a window and writes a trace with one JSON
 * object per line. Runner builds the display and form, queues the demo's random numbers, delivers
 * the frame-0 key events, then lets the display's idle loop run the timers. Its pump hooks deliver
 * each frame's events and save pictures. Thrown Stop, Terminated or idle-limit exceptions end the
 * run. The form calls OnFrame and OnHandover, and each record has TraceWriter take and empty the
 * random-number log, the draw calls and the new message boxes, together with the controls and the
 * game state.
 */
#include "platform/headless/replay.hpp"

#include <png.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless/headless_display.hpp"
#include "shell/form1.hpp"

namespace orbiline::replay {

// ---- the trace ------------------------------------------------------------------------

namespace {

// Builds records in one string and hands it to the sink once it holds at least kFlushAt bytes;
// text still buffered reaches the sink only through Flush.
class TraceWriter {
public:
    explicit TraceWriter(const TraceSink& sink) : sink_(sink) { buf_.reserve(kFlushAt + 65536); }
    ~TraceWriter() = default;

    void Flush() {
        if (!buf_.empty()) sink_(buf_);
        buf_.clear();
    }

    // Writes one JSON object followed by a newline. A negative n leaves out the "n" key, a null
    // extraKey leaves out the extra pair, and extraValue is copied unescaped. The random-number
    // log and the draw list are cleared after writing, so each record holds only what happened
    // since the previous one, and message boxes already taken are not repeated.
    void Record(const char* type, int64_t n, const char* extraKey, const char* extraValue,
                HeadlessDisplay& display, const Form1& form, std::vector<DrawCall>& draws) {
        Raw("{\"t\":\"");
        Raw(type);
        Raw("\"");
        if (n >= 0) {
            Raw(",\"n\":");
            Int(n);
        }
        if (extraKey) {
            Raw(",\"");
            Raw(extraKey);
            Raw("\":\"");
            Raw(extraValue);
            Raw("\"");
        }
        Raw(",\"rand\":[");
        std::vector<double>& rands = display.RandLog();
        for (size_t i = 0; i < rands.size(); ++i) {
            if (i) buf_ += ',';
            Real(rands[i]);
        }
        rands.clear();
        Raw("],\"draws\":[");
        for (size_t i = 0; i < draws.size(); ++i) {
            if (i) buf_ += ',';
            Draw(draws[i]);
        }
        draws.clear();
        Raw("],\"msgbox\":[");
        if (display.HasNewMsgBoxes()) {
            bool first = true;
            for (const std::string& m : display.TakeMsgBoxes()) {
                if (!first) buf_ += ',';
                first = false;
                String(m);
            }
        }
        Raw("],\"controls\":{");
        Controls(form);
        Raw("},\"state\":{");
        State(form.gs);
        Raw("}}\n");
        // The size is checked only after a whole record, so every piece handed to the sink ends on
        // a record boundary.
        if (buf_.size() >= kFlushAt) Flush();
    }

private:
    // 1 << 20 bytes, one mebibyte; the constructor reserves extra room for the record that crosses
    // it.
    static constexpr size_t kFlushAt = 1 << 20;

    void Raw(const char* s) { buf_ += s; }
    void Int(int64_t v) {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, r.ptr);
    }
    void Real(double v) {
        char tmp[40];
        // Seventeen significant digits let any double be read back as exactly the same value.
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, 17);
        buf_.append(tmp, r.ptr);
    }
    void Bool(bool v) { buf_ += v ? "true" : "false"; }
    void String(const std::string& s) {
        buf_ += '"';
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                buf_ += '\\';
                buf_ += static_cast<char>(c);
            } else if (c < 0x20) {
                char tmp[8];
                std::snprintf(tmp, sizeof tmp, "\\u%04x", c);
                buf_ += tmp;
            } else {
                buf_ += static_cast<char>(c);
            }
        }
        buf_ += '"';
    }
    void Key(const char* name) {
        buf_ += '"';
        buf_ += name;
        buf_ += "\":";
    }

    // Writes ["CLS"], ["PSET",x,y], ["name",x,y] for a sprite or ["name",x,y,w] for a gauge, with
    // the name taken from the sprite table.
    void Draw(const DrawCall& d) {
        switch (d.kind) {
            case DrawCall::Cls: Raw("[\"CLS\"]"); return;
            case DrawCall::Pset: Raw("[\"PSET\","); break;
            case DrawCall::Sprite:
            case DrawCall::Gauge:
                Raw("[\"");
                Raw(SpriteOf(d.sprite).Name);
                Raw("\",");
                break;
        }
        Int(d.x);
        buf_ += ',';
        Int(d.y);
        if (d.kind == DrawCall::Gauge) {
            buf_ += ',';
            Int(d.w);
        }
        buf_ += ']';
    }

    // Writes the fifteen listed controls as "Name":[visible,left,top,caption]. The picture box and
    // the shape always get an empty caption.
    void Controls(const Form1& f) {
        const Control* list[] = {&f.Picture3, &f.Shape1, &f.Label1,  &f.Label2,  &f.Label3,
                                 &f.Label4,   &f.Label5, &f.Label6,  &f.Label7,  &f.Label8,
                                 &f.Label11,  &f.Label12, &f.Label13, &f.Text1,  &f.Text2};
        bool first = true;
        for (const Control* c : list) {
            if (!first) buf_ += ',';
            first = false;
            Key(c->Name.c_str());
            buf_ += '[';
            Bool(c->Visible);
            buf_ += ',';
            Int(c->LeftPx());
            buf_ += ',';
            Int(c->TopPx());
            buf_ += ',';
            static const std::string kNone;
            String(c == &f.Picture3 || c == &f.Shape1 ? kNone : c->Caption());
            buf_ += ']';
        }
    }

    // Lists only live slots, each as [slot,X,Y,VX,VY], and ends with a comma because another field
    // always follows.
    void Shots(const char* name, const SHOTDATA* shots, int count) {
        Key(name);
        buf_ += '[';
        bool first = true;
        for (int i = 0; i < count; ++i) {
            const SHOTDATA& s = shots[i];
            if (!s.FLAG) continue;
            if (!first) buf_ += ',';
            first = false;
            Ints({i, s.X, s.Y, s.VX, s.VY});
        }
        Raw("],");
    }

    void Ints(std::initializer_list<int64_t> values) {
        buf_ += '[';
        bool first = true;
        for (int64_t v : values) {
            if (!first) buf_ += ',';
            first = false;
            Int(v);
        }
        buf_ += ']';
    }

    // Both field writers end in a comma, so State writes TITLESTEP last without one and the object
    // closes validly.
    void IntField(const char* name, int64_t v) {
        Key(name);
        Int(v);
        buf_ += ',';
    }
    void BoolField(const char* name, bool v) {
        Key(name);
        Bool(v);
        buf_ += ',';
    }

    void State(const GameState& s) {
        BoolField("UPKEY", s.UPKEY);
        BoolField("DOWNKEY", s.DOWNKEY);
        BoolField("LEFTKEY", s.LEFTKEY);
        BoolField("RIGHTKEY", s.RIGHTKEY);
        BoolField("ZKEY", s.ZKEY);
        BoolField("XREADY", s.XREADY);
        BoolField("XKEY", s.XKEY);
        BoolField("SHIELD", s.SHIELD);
        IntField("OWNX", s.OWNX);
        IntField("OWNY", s.OWNY);
        BoolField("OWNFLAG", s.OWNFLAG);
        BoolField("OWNBOMBFLAG", s.OWNBOMBFLAG);
        IntField("OWNBOMBCOUNT", s.OWNBOMBCOUNT);
        IntField("GAMEOVERCOUNT", s.GAMEOVERCOUNT);
        BoolField("GAMEOVERFLAG", s.GAMEOVERFLAG);
        BoolField("MUTEKI", s.MUTEKI);
        IntField("MUTEKICOUNT", s.MUTEKICOUNT);
        IntField("LIFE", s.LIFE);

        Key("OWNTAMA");
        buf_ += '[';
        bool first = true;
        for (int i = 0; i < OWNTAMA_SLOTS; ++i) {
            const OWNTAMADATA& t = s.OWNTAMA[i];
            if (!t.FLAG) continue;
            if (!first) buf_ += ',';
            first = false;
            Ints({i, t.X, t.Y, t.VX, t.VY});
        }
        Raw("],");
        BoolField("TAMAHIT", s.TAMAHIT);

        Key("DUST");
        Raw("[");
        Int(s.DUST.X);
        buf_ += ',';
        Int(s.DUST.Y);
        buf_ += ',';
        Int(s.DUST.VX);
        buf_ += ',';
        Int(s.DUST.VY);
        buf_ += ',';
        Int(s.DUST.ANIME);
        buf_ += ',';
        Bool(s.DUST.FLAG);
        buf_ += ',';
        Bool(s.DUST.HIT);
        Raw("],");

        Key("GLENTRA");
        buf_ += '[';
        first = true;
        // Visits every twelfth slot from 0 to 120, eleven heads. For each live head it reports
        // COUNT and R with the position held in the slot after it, so slots up to 121 are read.
        for (int h = 0; h <= 120; h += 12) {
            const GLENTRADATA& head = s.GLENTRA[h];
            if (!head.FLAG) continue;
            if (!first) buf_ += ',';
            first = false;
            Ints({h, head.COUNT, head.R, s.GLENTRA[h + 1].X, s.GLENTRA[h + 1].Y});
        }
        Raw("],");
        IntField("RENSA", s.RENSA);

        Key("ENE");
        buf_ += '[';
        first = true;
        for (int i = 0; i < ENE_SLOTS; ++i) {
            const ENEDATA& e = s.ENE[i];
            // A slot is written while it is alive or while BOMB is set, as
            // [slot,X,Y,KIND,HP,COUNT,FLAG,BOMB,BOMBCOUNT,KILLTYPE].
            if (!e.FLAG && !e.BOMB) continue;
            if (!first) buf_ += ',';
            first = false;
            buf_ += '[';
            Int(i);
            for (int64_t v : {int64_t{e.X}, int64_t{e.Y}, int64_t{e.KIND}, int64_t{e.HP}, int64_t{e.COUNT}}) {
                buf_ += ',';
                Int(v);
            }
            buf_ += ',';
            Bool(e.FLAG);
            buf_ += ',';
            Bool(e.BOMB);
            buf_ += ',';
            Int(e.BOMBCOUNT);
            buf_ += ',';
            Int(e.KILLTYPE);
            buf_ += ']';
        }
        Raw("],");

        // The boss is always written, active or not, as fourteen values in a fixed order.
        const BOSSDATA& b = s.BOSS;
        Key("BOSS");
        buf_ += '[';
        for (int64_t v : {int64_t{b.X}, int64_t{b.Y}, int64_t{b.VX}, int64_t{b.VY}, int64_t{b.HP}}) {
            Int(v);
            buf_ += ',';
        }
        Bool(b.DAMAGE);
        buf_ += ',';
        Bool(b.BOMB);
        buf_ += ',';
        Bool(b.FLAG);
        for (int64_t v : {int64_t{b.BOMBCOUNT1}, int64_t{b.BOMBCOUNT2}, int64_t{b.BOMBCOUNT3},
                          int64_t{b.PATTERN}, int64_t{b.COUNT}}) {
            buf_ += ',';
            Int(v);
        }
        buf_ += ',';
        Bool(b.CLEARFLAG);
        Raw("],");

        IntField("BOSSMODE", s.BOSSMODE);
        Shots("ENESHOT", s.ENESHOT, ENESHOT_SLOTS);
        Shots("BOSSTAMA", s.BOSSTAMA, BOSSTAMA_SLOTS);

        Key("HAIKEI");
        buf_ += '[';
        // Every background slot is written, live or not, as [X,Y,SPEED], with no slot index.
        for (int i = 0; i < HAIKEI_SLOTS; ++i) {
            if (i) buf_ += ',';
            Ints({s.HAIKEI[i].X, s.HAIKEI[i].Y, s.HAIKEI[i].SPEED});
        }
        Raw("],");

        IntField("ENERGY", s.ENERGY);
        IntField("HISCORE1", s.HISCORE1);
        IntField("HISCORE2", s.HISCORE2);
        IntField("HISCORE3", s.HISCORE3);
        IntField("SCORE", s.SCORE);
        BoolField("ENDLESS", s.ENDLESS);
        IntField("OWNBOMBLOOP", s.OWNBOMBLOOP);
        IntField("TAMAWAIT", s.TAMAWAIT);
        IntField("SPAWNCOUNT", s.SPAWNCOUNT);
        IntField("STAGECOUNT", s.STAGECOUNT);
        IntField("FLIP", s.FLIP);
        IntField("FLASHFLIP", s.FLASHFLIP);
        IntField("CYCLE3", s.CYCLE3);
        IntField("CYCLE4", s.CYCLE4);
        IntField("BOSSWAIT0", s.BOSSWAIT0);
        IntField("BOSSWAIT1", s.BOSSWAIT1);
        IntField("BOSSWAIT2", s.BOSSWAIT2);
        IntField("DAMAGECOUNT", s.DAMAGECOUNT);
        Key("TITLESTEP");
        Int(s.TITLESTEP);
    }

    const TraceSink& sink_;
    std::string buf_;
};

// ---- pictures -----------------------------------------------------------------------

void SavePng(const Surface& image, const std::string& path) {
    // Takes each colour's low three bytes as red, green and blue, so 0x123456 becomes 0x12, 0x34,
    // 0x56, the byte order PNG_FORMAT_RGB expects.
    std::vector<uint8_t> rgb(static_cast<size_t>(image.Width()) * image.Height() * 3);
    uint8_t* out = rgb.data();
    for (Color c : image.Pixels()) {
        *out++ = static_cast<uint8_t>(c >> 16);
        *out++ = static_cast<uint8_t>(c >> 8);
        *out++ = static_cast<uint8_t>(c);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width());
    png.height = static_cast<png_uint_32>(image.Height());
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng derive it from the width; on failure png.message holds
    // libpng's reason.
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr))
        throw ReplayFailure("cannot write the picture " + path + ": " + png.message);
}

// ---- the run --------------------------------------------------------------------------

// Unwinds the game out of its loops once the replay is over.
struct Stop {
    EndReason why;
};

// Run builds one per replay; the constructor points the form's draw log and observer at this
// object.
class Runner : public FrameObserver {
public:
    // form_ is built from display_, which is declared before it and so is already constructed. The
    // demo's random numbers are queued before Form_Load runs.
    Runner(const Demo& demo, const Options& options, const TraceSink& sink)
        : demo_(demo), options_(options), display_(options.folder, demo.seed), form_(display_), trace_(sink) {
        for (double r : demo.rands) display_.QueueRand(r);
        draws_.reserve(4096);
        form_.drawLog = &draws_;
        form_.observer = this;
        if (!options.pngDir.empty()) {
            std::error_code ec;
            // The error_code overload reports failure without throwing, and the failure becomes a
            // ReplayFailure naming the folder; a folder that already exists is not an error.
            std::filesystem::create_directories(options.pngDir, ec);
            if (ec) throw ReplayFailure("cannot create the folder " + options.pngDir + ": " + ec.message());
        }
    }

    // Runs start-up, then the frame-0 events, then the timer loop. Returns a Result for each
    // normal end and throws ReplayFailure when the replay cannot go on.
    Result Go() {
        try {
            // A Terminated during start-up is reported with the last message box as its reason
            // when there is one.
            form_.Form_Load();
        } catch (const Terminated&) {
            std::string why = display_.MsgBoxes().empty() ? std::string("the game ended itself")
                                                          : display_.MsgBoxes().back();
            throw ReplayFailure("start-up failed: " + why);
        }
        // An n of -1 leaves "n" out of the start record.
        trace_.Record("start", -1, nullptr, nullptr, display_, form_, draws_);

        // The title: frame-0 events at virtual time 0, in file order.
        for (; next_ < demo_.events.size() && demo_.events[next_].frame == 0; ++next_) {
            if (!Deliver(demo_.events[next_])) return End(EndReason::Close, 0);
        }
        Picture(0);
        // With Timer1 off, or a demo of zero frames, the run ends at frame 0 without entering the
        // idle loop.
        if (!form_.Timer1.Enabled() || demo_.frames == 0) return End(EndReason::Frames, 0);

        // The hooks are installed only now, so pumps during Form_Load and the title deliver no
        // events and save no picture.
        display_.onPump = [this] { OnPump(); };
        display_.afterPump = [this] { AfterPump(); };
        try {
            display_.Run();  // idle ticks; Timer1's first tick runs the stage loop
        } catch (const Stop& stop) {
            return End(stop.why, frame_);
        } catch (const Terminated&) {
            // Inside a pump the current frame is frame_. Outside one, the game ended in a tick run
            // by the idle loop before OnFrame counted that frame, so the frame is frame_ + 1.
            int64_t n = inPump_ ? frame_ : frame_ + 1;
            Picture(n);
            return End(EndReason::Terminate, n);
        } catch (const HeadlessDisplay::IdleLimitReached&) {
            throw ReplayFailure("the game stopped with no timer left to run after frame " +
                                std::to_string(frame_));
        }
        throw ReplayFailure("the game stopped unexpectedly");
    }

    // Called by the form once per frame; frame_ counts from 1 and numbers the record that
    // describes the frame.
    void OnFrame(bool bossPhase) override {
        ++frame_;
        trace_.Record("frame", frame_, "phase", bossPhase ? "boss" : "stage", display_, form_, draws_);
    }

    // Records the handover without counting a frame, so it shares the number of the last frame.
    void OnHandover() override { trace_.Record("handover", frame_, nullptr, nullptr, display_, form_, draws_); }

private:
    // False when the event closes the window.
    bool Deliver(const DemoEvent& ev) {
        switch (ev.kind) {
            case DemoEvent::Down: form_.Form_KeyDown(ev.key); return true;
            case DemoEvent::Up: form_.Form_KeyUp(ev.key); return true;
            case DemoEvent::Close: return false;
        }
        return true;
    }

    void OnPump() {
        inPump_ = true;
        const auto& events = demo_.events;
        // The loop stops at the first event of a later frame, so demo events must be sorted by
        // frame.
        while (next_ < events.size() && events[next_].frame <= frame_) {
            const DemoEvent& ev = events[next_++];
            if (ev.frame < frame_) continue;  // cannot happen: every frame pumps once
            if (!Deliver(ev)) throw Stop{EndReason::Close};  // the window is gone: no timers, no picture
        }
    }

    void AfterPump() {
        // Saved after the timers have run, so the picture shows the frame this pump has just
        // produced.
        Picture(frame_);
        inPump_ = false;
        // Thrown from inside DoEvents, it unwinds through the game's loops to the catch in Go.
        if (frame_ >= demo_.frames) throw Stop{EndReason::Frames};
    }

    void Picture(int64_t n) {
        // A frame is saved when its number is a multiple of pngEvery, so with 5 it saves frames 0,
        // 5, 10 and on. Run rejects values below 1, so the modulo never divides by zero.
        if (options_.pngDir.empty() || n % options_.pngEvery != 0) return;
        display_.Compose(image_);
        char name[32];
        // Six zero-padded digits, so frame 42 becomes /000042.png and the names sort in frame
        // order up to 999999.
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(n));
        SavePng(image_, options_.pngDir + name);
    }

    Result End(EndReason why, int64_t n) {
        // Indexed by the EndReason value, so these names must stay in the enum's order.
        static const char* const kWhy[] = {"terminate", "close", "frames"};
        trace_.Record("end", n, "why", kWhy[static_cast<int>(why)], display_, form_, draws_);
        // Hands the sink whatever the last records left in the buffer, so the trace is whole once
        // End returns.
        trace_.Flush();
        return Result{why, n};
    }

    const Demo& demo_;
    const Options& options_;
    HeadlessDisplay display_;
    Form1 form_;
    TraceWriter trace_;
    std::vector<DrawCall> draws_;
    Surface image_;
    size_t next_ = 0;     // next demo event
    int64_t frame_ = 0;   // last frame whose record was written
    // True from the start of a pump's hooks until its picture is saved; Go uses it to number the
    // frame a Terminated ended on.
    bool inPump_ = false;
};

}  // namespace

Result Run(const Demo& demo, const Options& options, const TraceSink& sink) {
    // Checked before anything runs because Picture takes the frame number modulo pngEvery.
    if (options.pngEvery < 1) throw ReplayFailure("--png-every must be at least 1");
    Runner runner(demo, options, sink);
    return runner.Go();
}

// Gathers the whole trace in memory; result, when given, receives the same Result that Run
// returned.
std::string RunToString(const Demo& demo, const Options& options, Result* result) {
    std::string out;
    Result r = Run(demo, options, [&out](std::string_view piece) { out.append(piece); });
    if (result) *result = r;
    return out;
}

}  // namespace orbiline::replay
