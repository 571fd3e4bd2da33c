/*
 * Writes the trace as JSON Lines. Record appends one record to an in-memory buffer, and the buffer
 * goes to the sink once it reaches kFlushAt bytes or when Flush is called. The writer holds the
 * sink by reference, so the caller's TraceSink must outlive it. The random-number and draw vectors
 * passed to Record, and the display's new message boxes, are emptied as they are written.
 */
#include "app/replay/trace.hpp"

#include <cstdio>

#include "platform/headless/headless_display.hpp"

namespace orbiline::replay {

TraceWriter::TraceWriter(const TraceSink& sink) : sink_(sink) {
    // With no sink nothing is ever handed on, so no room is reserved.
    if (sink_) buf_.reserve(kFlushAt + 65536);
}

void TraceWriter::Flush() {
    // The buffer is cleared even with a null sink, which keeps it from growing past about
    // kFlushAt.
    if (!buf_.empty() && sink_) sink_(buf_);
    buf_.clear();
}

void TraceWriter::Record(const char* type, int64_t n, const char* extraKey, const char* extraValue,
                         HeadlessDisplay& display, const Form1& form, std::vector<double>& rands,
                         std::vector<DrawCall>& draws) {
    JsonOut& o = out_;
    o.Raw("{\"t\":\"");
    o.Raw(type);
    o.Char('"');
    // A negative n leaves the "n" key out of the record.
    if (n >= 0) {
        o.Raw(",\"n\":");
        o.Int(n);
    }
    // extraValue is written without escaping.
    if (extraKey) {
        o.Raw(",\"");
        o.Raw(extraKey);
        o.Raw("\":\"");
        o.Raw(extraValue);
        o.Char('"');
    }
    o.Raw(",\"rand\":[");
    for (size_t i = 0; i < rands.size(); ++i) {
        if (i) o.Char(',');
        o.Real(rands[i]);
    }
    rands.clear();
    o.Raw("],\"draws\":[");
    for (size_t i = 0; i < draws.size(); ++i) {
        if (i) o.Char(',');
        Draw(draws[i]);
    }
    draws.clear();
    o.Raw("],\"msgbox\":[");
    if (display.HasNewMsgBoxes()) {
        bool first = true;
        for (const std::string& m : display.TakeMsgBoxes()) {
            if (!first) o.Char(',');
            first = false;
            o.String(m);
        }
    }
    o.Raw("],\"controls\":{");
    Controls(form);
    o.Raw("},\"state\":");
    WriteState(o, form.gs);
    o.Raw("}\n");
    // The size check comes after the closing newline, so every piece this hands to the sink ends
    // on a whole record.
    if (buf_.size() >= kFlushAt) Flush();
}

// ["CLS"], ["PSET",x,y], [sprite,x,y], or [gauge fill,x,y,width].
void TraceWriter::Draw(const DrawCall& d) {
    switch (d.kind) {
        // CLS returns early because it has no coordinates. A gauge is written as [name,x,y,w].
        case DrawCall::Cls: out_.Raw("[\"CLS\"]"); return;
        case DrawCall::Pset: out_.Raw("[\"PSET\","); break;
        case DrawCall::Sprite:
        case DrawCall::Gauge:
            out_.Raw("[\"");
            out_.Raw(SpriteOf(d.sprite).Name);
            out_.Raw("\",");
            break;
    }
    out_.Int(d.x);
    out_.Char(',');
    out_.Int(d.y);
    if (d.kind == DrawCall::Gauge) {
        out_.Char(',');
        out_.Int(d.w);
    }
    out_.Char(']');
}

// Every control as [Visible,left,top,caption]; the playfield and the gauge outline have no caption.
void TraceWriter::Controls(const Form1& f) {
    const Control* list[] = {&f.Picture3, &f.Shape1,  &f.Label1,  &f.Label2, &f.Label3,
                             &f.Label4,   &f.Label5,  &f.Label6,  &f.Label7, &f.Label8,
                             &f.Label11,  &f.Label12, &f.Label13, &f.Text1,  &f.Text2};
    bool first = true;
    for (const Control* c : list) {
        if (!first) out_.Char(',');
        first = false;
        out_.Key(c->Name.c_str());
        out_.Char('[');
        out_.Bool(c->Visible);
        out_.Char(',');
        out_.Int(c->LeftPx());
        out_.Char(',');
        out_.Int(c->TopPx());
        out_.Char(',');
        // The playfield and the gauge outline get an empty string rather than null, so every entry
        // keeps four elements.
        out_.String(c == &f.Picture3 || c == &f.Shape1 ? std::string_view() : std::string_view(c->Caption()));
        out_.Char(']');
    }
}

}  // namespace orbiline::replay
