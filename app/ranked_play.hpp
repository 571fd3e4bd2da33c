// A ranked game in the window: a ticket taken before start-up (its request sent as the program
// starts, so the round trip runs while the window opens), the game played from its seed, the
// recording sent to the board when the game ends and the verdict shown in the last box. It
// stands between the game and the window's display and passes everything else through; the
// game and its recording are the same as any game's but for the ticket.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/board/board_client.hpp"
#include "game/core/captions.hpp"
#include "game/render/display.hpp"
#include "platform/net/http.hpp"

namespace orbiline {

class GameRecording;

class RankedPlay : public Display {
public:
    struct Setup {
        std::string base;  // the board's address, checked (board::BaseUrl)
        std::string name;  // checked (board::NameProblem)
        bool endless = false;
    };
    // Sends the ticket's request at once.
    explicit RankedPlay(Setup setup);
    ~RankedPlay() override;

    // Waits for the ticket (at most its request's time-out). Without one the game is unranked,
    // and Unranked() says why in a line for the player.
    bool TakeTicket();
    const board::Ticket& Ticket() const { return ticket_; }
    const std::string& Unranked() const { return unranked_; }

    // The display the game is shown on, the recording of the game (finished when the game has
    // ended, before it is sent) and the file it is kept in, and the language of the boxes.
    void Wrap(Display& inner, GameRecording& recording, std::string recordingPath, Language language);

    // Display, passed through; the last box of a ranked game first sends it.
    void Attach(Window& window, EventHandler& handler) override { inner_->Attach(window, handler); }
    std::shared_ptr<const Image> LoadPicture(const std::string& path, std::string* error) override {
        return inner_->LoadPicture(path, error);
    }
    void MsgBox(const std::string& text) override;
    void DoEvents() override { inner_->DoEvents(); }
    void Sleep(int ms) override { inner_->Sleep(ms); }
    [[noreturn]] void EndProcess(int exitStatus) override;
    std::string AppPath() override { return inner_->AppPath(); }
    std::string SaveFolder() override { return inner_->SaveFolder(); }
    void SetFocusToWindow() override { inner_->SetFocusToWindow(); }
    [[noreturn]] void Run() override;
    int64_t NowMs() const override { return inner_->NowMs(); }
    TextSize MeasureText(const Font& font, const std::string& utf8) override {
        return inner_->MeasureText(font, utf8);
    }

private:
    std::string Submit();

    Setup setup_;
    std::unique_ptr<net::Client> http_;
    uint64_t ticketRequest_ = 0;
    bool ranked_ = false;
    board::Ticket ticket_;
    std::string unranked_;
    Display* inner_ = nullptr;
    GameRecording* recording_ = nullptr;
    std::string recordingPath_;
    Language language_ = Language::Japanese;
    bool sent_ = false;
};

}  // namespace orbiline
