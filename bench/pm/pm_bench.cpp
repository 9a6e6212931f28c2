// Message dispatch through a chain of subclassed procedures against a plain virtual call
// chain and std::function of the same depth; the queue; creating and destroying windows.

#include "pm/pm.h"
#include "pm/testing.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Measures what a message costs on its way to a window procedure, next to C++ call chains that do
// the same arithmetic. Every chain has four steps that each add one, so an input of 0 comes back
// as 4 from all three. ChainWindow builds the subclassed window on first use, and the send and
// queue benchmarks share it. main must set g_hab before they run, because registering classes and
// reading the queue use it.
HAB g_hab = NULLHANDLE;

// --- the chain: the class's procedure and three subclasses ------------------------------

PFNWP g_prev1 = nullptr;
PFNWP g_prev2 = nullptr;
PFNWP g_prev3 = nullptr;

// The innermost step: answers WM_USER with the value plus one and leaves other messages to the
// default procedure.
MRESULT ClassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) {
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
// Adds one and passes the message to the procedure it replaced. g_prev1 is a single global, so
// Sub1 can serve only one window.
MRESULT Sub1(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return g_prev1(hwnd, msg, MPFROMLONG(LONGFROMMP(mp1) + 1), mp2);
}
MRESULT Sub2(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return g_prev2(hwnd, msg, MPFROMLONG(LONGFROMMP(mp1) + 1), mp2);
}
MRESULT Sub3(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return g_prev3(hwnd, msg, MPFROMLONG(LONGFROMMP(mp1) + 1), mp2);
}

HWND ChainWindow() {
    static HWND hwnd = NULLHANDLE;
    if (hwnd == NULLHANDLE) {
        WinRegisterClass(g_hab, "Bench.Chain", ClassProc, 0, 4);
        // An object window receives messages but is never shown, so no painting mixes with the
        // dispatch.
        hwnd = WinCreateWindow(HWND_OBJECT, "Bench.Chain", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                               1, nullptr, nullptr);
        // Each call returns the procedure it replaces, so the last one installed runs first: Sub3,
        // Sub2, Sub1, then ClassProc. The order must match the g_prev variables.
        g_prev1 = WinSubclassWindow(hwnd, Sub1);
        g_prev2 = WinSubclassWindow(hwnd, Sub2);
        g_prev3 = WinSubclassWindow(hwnd, Sub3);
    }
    return hwnd;
}

void BM_SendMsgThroughThreeSubclasses(benchmark::State& state) {
    const HWND hwnd = ChainWindow();
    ULONG n = 0;
    for (auto _ : state) {
        // Feeding the result back makes each call depend on the one before. The mask keeps the
        // input at 255 or less: n goes 4, 8, up to 256, which masks to 0 and starts again.
        n = LONGFROMMR(WinSendMsg(hwnd, WM_USER, MPFROMLONG(n & 0xFF), MPVOID));
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_SendMsgThroughThreeSubclasses);

// --- the same depth as virtual calls ----------------------------------------------------

struct Handler {
    // Needed because the chain deletes its handlers through unique_ptr<Handler>.
    virtual ~Handler() = default;
    virtual ULONG Handle(ULONG msg, ULONG value) = 0;
};
struct Leaf : Handler {
    ULONG Handle(ULONG msg, ULONG value) override { return msg == WM_USER ? value + 1 : 0; }
};
struct Link : Handler {
    explicit Link(Handler* to) : next(to) {}
    ULONG Handle(ULONG msg, ULONG value) override { return next->Handle(msg, value + 1); }
    // Not owned: the vector in the benchmark keeps the target alive.
    Handler* next;
};

void BM_VirtualCallChainOfFour(benchmark::State& state) {
    std::vector<std::unique_ptr<Handler>> chain;
    chain.push_back(std::make_unique<Leaf>());
    for (int i = 0; i < 3; ++i) {
        // The raw pointers stay valid when the vector grows, since only the unique_ptrs move and
        // not the handlers.
        chain.push_back(std::make_unique<Link>(chain.back().get()));
    }
    Handler* head = chain.back().get();
    // Hides the object's type from the optimizer, which could otherwise resolve the virtual calls
    // at compile time.
    benchmark::DoNotOptimize(head);
    ULONG n = 0;
    for (auto _ : state) {
        n = head->Handle(WM_USER, n & 0xFF);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_VirtualCallChainOfFour);

void BM_StdFunctionChainOfFour(benchmark::State& state) {
    std::function<ULONG(ULONG, ULONG)> f0 = [](ULONG msg, ULONG v) {
        return msg == WM_USER ? v + 1 : 0;
    };
    // Captures the inner function by reference, so every call crosses another std::function
    // without copying it. All four must therefore live in this scope until the loop ends.
    std::function<ULONG(ULONG, ULONG)> f1 = [&f0](ULONG msg, ULONG v) { return f0(msg, v + 1); };
    std::function<ULONG(ULONG, ULONG)> f2 = [&f1](ULONG msg, ULONG v) { return f1(msg, v + 1); };
    std::function<ULONG(ULONG, ULONG)> f3 = [&f2](ULONG msg, ULONG v) { return f2(msg, v + 1); };
    benchmark::DoNotOptimize(f3);
    ULONG n = 0;
    for (auto _ : state) {
        n = f3(WM_USER, n & 0xFF);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_StdFunctionChainOfFour);

// --- the queue --------------------------------------------------------------------------

void BM_PostAndGet(benchmark::State& state) {
    const HWND hwnd = ChainWindow();
    QMSG qmsg;
    for (auto _ : state) {
        // One post is matched by one get, so the queue does not grow. The message is taken but
        // never dispatched, so the chain does not run here.
        WinPostMsg(hwnd, WM_USER, MPFROMLONG(1), MPVOID);
        WinGetMsg(g_hab, &qmsg, NULLHANDLE, 0, 0);
        benchmark::DoNotOptimize(qmsg.mp1);
    }
}
BENCHMARK(BM_PostAndGet);

void BM_PostGetDispatch(benchmark::State& state) {
    const HWND hwnd = ChainWindow();
    QMSG qmsg;
    for (auto _ : state) {
        WinPostMsg(hwnd, WM_USER, MPFROMLONG(1), MPVOID);
        WinGetMsg(g_hab, &qmsg, NULLHANDLE, 0, 0);
        // Adds the trip through the chain: the posted 1 comes back as 5. The gap to BM_PostAndGet
        // is the cost of dispatching.
        benchmark::DoNotOptimize(WinDispatchMsg(g_hab, &qmsg));
    }
}
BENCHMARK(BM_PostGetDispatch);

// --- windows ----------------------------------------------------------------------------

void BM_CreateAndDestroyWindowWithChild(benchmark::State& state) {
    WinRegisterClass(g_hab, "Bench.Plain", ClassProc, 0, 4);
    for (auto _ : state) {
        // The parent has no visible style, so neither window appears although the child has
        // WS_VISIBLE.
        const HWND parent = WinCreateWindow(HWND_DESKTOP, "Bench.Plain", "", 0, 0, 0, 100, 100,
                                            NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        const HWND child = WinCreateWindow(parent, "Bench.Plain", "", WS_VISIBLE, 10, 10, 20, 20,
                                           parent, HWND_TOP, 2, nullptr, nullptr);
        benchmark::DoNotOptimize(child);
        // Destroys the child along with its parent, so both teardowns are timed.
        WinDestroyWindow(parent);
    }
}
BENCHMARK(BM_CreateAndDestroyWindowWithChild);

void BM_CreateAndDestroyEntryFieldInFrame(benchmark::State& state) {
    for (auto _ : state) {
        // No creation flags and no client class: a bare frame with no client window, so the entry
        // field is the child created here.
        const HWND frame =
            WinCreateStdWindow(HWND_DESKTOP, 0, nullptr, nullptr, "", 0, NULLHANDLE, 1, nullptr);
        const HWND entry = WinCreateWindow(frame, WC_ENTRYFIELD, "text", WS_VISIBLE | ES_MARGIN, 10,
                                           10, 100, 24, frame, HWND_TOP, 2, nullptr, nullptr);
        benchmark::DoNotOptimize(entry);
        WinDestroyWindow(frame);
    }
}
BENCHMARK(BM_CreateAndDestroyEntryFieldInFrame);

} // namespace

// The system object is declared before g_hab is read from it and outlives all the benchmarks,
// which use that handle.
int main(int argc, char** argv) {
    return pmtest::RunWithDesktop(argc, argv, [&] {
        const pmtest::WindowSystem system;
        g_hab = system.hab;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
