// What the terminal window costs per message from the module. A program printing in a
// loop fills the window to its 300 lines and keeps it there, so every text then drops
// the oldest line; the receive poll hands over the messages of 50 ms at a time, and the
// view follows the caret once per turn of the event loop (that scroll lays out all 300
// lines again, the editor's price of dropping lines at the top). The line brings at
// most 2880 characters a second, some 50 lines of 60 characters.
#include "TMessageForm.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// The window shown, full to its limit.
struct FullTerminal {
    FullTerminal()
    {
        form.show();
        for (int i = 0; i < TMessageForm::kMaxLines; ++i)
            form.AppendText("line " + std::to_string(i) + " of some program output, sixty characters\n");
        QApplication::processEvents();
    }
    TMessageForm form;
};

void LinesAtTheLimit(benchmark::State& state)
{
    FullTerminal terminal;
    const int perTurn = static_cast<int>(state.range(0));
    int line = 0;
    for (auto _ : state) {
        for (int i = 0; i < perTurn; ++i)
            terminal.form.AppendText("line " + std::to_string(++line) + " of some program output, sixty characters\n");
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * perTurn);
}
BENCHMARK(LinesAtTheLimit)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// A 3000-character message without line feeds: one line, wrapped on screen only.
void LongMessage(benchmark::State& state)
{
    TMessageForm form;
    form.show();
    const std::string text(3000, 'x');
    for (auto _ : state) {
        form.ClearTerminal();
        form.AppendText(text);
        QApplication::processEvents();
    }
}
BENCHMARK(LongMessage)->Unit(benchmark::kMillisecond);

} // namespace
