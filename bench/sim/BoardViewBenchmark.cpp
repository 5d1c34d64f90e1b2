// What the Board window costs the simulated module: the module's thread copies its board
// at most every BoardView::kPublishEvery while a program runs, and the window samples it
// about 30 times a second. Each copy is timed here, with a board that has its EEPROM, a
// full Uart tail and every peripheral slot in use; the counter machine_share says what
// fraction of the module's thread the publications take at their highest rate.
#include "BoardView.h"

#include <benchmark/benchmark.h>

namespace {

void MakeBusy(VirtualBoard& board)
{
    for (int pin = 0; pin < VirtualBoard::kPinCount; ++pin) board.Drive(pin, pin % 2 == 0);
    for (int slot = 0; slot < VirtualBoard::kSlotCount; ++slot)
        board.Install(VirtualBoard::Kind::Pwm, slot, 10, 30, 0);
    for (std::size_t i = 0; i < BoardView::kUartShown * 2; ++i)
        board.RecordUartSent(4, static_cast<std::uint8_t>('a' + i % 26));
}

void BM_BoardPublish(benchmark::State& state)
{
    VirtualBoard board;
    MakeBusy(board);
    BoardView view;
    for (auto _ : state) view.Publish(board, true);
    const double perSecond = 1000.0 / static_cast<double>(BoardView::kPublishEvery.count());
    // The time of one copy times the copies a second: a fraction of the thread's time.
    state.counters["machine_share"] = benchmark::Counter(static_cast<double>(state.iterations()) / perSecond,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoardPublish)->Unit(benchmark::kMicrosecond);

void BM_BoardSample(benchmark::State& state)
{
    VirtualBoard board;
    MakeBusy(board);
    BoardView view;
    view.Publish(board, true);
    for (auto _ : state) benchmark::DoNotOptimize(view.Sample().micros);
}
BENCHMARK(BM_BoardSample)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
