// A show platform that does nothing: timers always start and never fire, nothing is
// painted, no input waits, every message is answered `Answer`, no sound plays. Tests and
// benchmarks derive from it and override what they watch.
#pragma once

#include <string>
#include <vector>

#include "show_platform.h"

class QuietPlatform : public ShowPlatform, public MessageBoxHost, public SoundPlayer {
public:
    bool StartTimer(int, int) override { return true; }
    void StopTimer(int) override {}
    double NowMs() override { return 0; }
    void WaitUntil(double) override {}
    std::vector<PendingInput> TakePendingInput() override { return {}; }
    void Invalidate(const ZRect&) override {}
    void Validate(const ZRect&) override {}
    void UpdateWindow() override {}
    void ShowWindow() override {}
    void SetFocus() override {}
    void Minimise() override {}
    void Close() override {}
    int ScreenHeight() override { return 240; }
    MessageBoxHost& Messages() override { return *this; }
    SoundPlayer& Sound() override { return *this; }
    int TextWidth(const std::string& text) override { return int(text.size()) * 10; }
    int LineHeight() override { return 24; }
    void ShowBar(const BarState&) override {}
    int BarHeight() override { return 30; }
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
        return Answer;
    }
    void PlayWav(const std::string&, bool) override {}
    void StopWav() override {}
    void PlayMidi(const std::string&) override {}
    void StopMidi() override {}

    MessageAnswer Answer = MessageAnswer::Ok;
};
