// The queue between a device's API calls and its GL work.
//
// A threaded stream owns one worker thread, on which the device's GL context is current: the
// calling thread posts commands (a state change, a draw, an upload) and goes on at once, and the
// worker runs them in the order posted. A call whose result needs GL (a read-back, a lock of
// something GL holds, a first use that may fail) runs its command and waits for it, after
// everything posted before it. Without a thread (the page, or QEV_D3D9_WORKER=0) every command
// runs at once on the calling thread, the same code in the same order.
//
// Usage:
//   stream.start(threaded, [&] { makeCurrent(); }, [&] { releaseCurrent(); });
//   stream.post([=] { ...GL... });                 // returns at once
//   HRESULT hr = stream.run([&] { return ...; });  // waits for the result
//   stream.stop();                                 // runs what is left, ends the worker
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qev_d3d9 {

class refCounted;

// Objects whose last reference went on a worker (a binding it let go of): they are destroyed on
// the program's thread, which alone touches what an object's destruction touches (its device's
// bookkeeping, a texture's level surfaces, GL through a waiting call).
class laterDeletes {
public:
    // The list of the calling thread, null on a thread that destroys at once.
    static laterDeletes* ofThisThread();
    void makeCurrent(); // the calling thread's last references now come here
    void add(refCounted* object);
    void deleteAll(); // on the program's thread
    ~laterDeletes() { deleteAll(); }

private:
    std::mutex lock;
    std::vector<refCounted*> objects;
};

// Whether devices made from now on run their GL work on a worker thread: yes where there are
// threads, unless QEV_D3D9_WORKER is 0 (for tests and for bisecting).
bool workerWanted();

class commandStream {
public:
    using command = std::function<void()>;

    commandStream() = default;
    ~commandStream() { stop(); }
    commandStream(const commandStream&) = delete;
    commandStream& operator=(const commandStream&) = delete;

    // Starts the worker when `threaded`; it runs `enter` before its first command and `leave`
    // after its last.
    void start(bool threaded, command enter, command leave);
    // Runs every command posted, then ends the worker.
    void stop();
    bool threaded() const { return worker.joinable(); }
    // Whether the calling thread is the one commands run on.
    bool onWorker() const { return !threaded() || std::this_thread::get_id() == worker.get_id(); }

    // Runs `c` after everything posted before it; returns its number in the stream.
    std::uint64_t post(command c);
    // Waits until command `number` (a post's result) has run.
    void waitFor(std::uint64_t number);
    // Runs `f` after everything posted before it and returns its result.
    template <class F>
    auto run(F&& f) -> std::invoke_result_t<F&>
    {
        using result = std::invoke_result_t<F&>;
        if (onWorker())
            return f(); // inline, or a nested call from a command
        if constexpr (std::is_void_v<result>) {
            waitFor(post([&f] { f(); }));
        } else {
            result r{};
            waitFor(post([&f, &r] { r = f(); }));
            return r;
        }
    }

private:
    void loop(command enter, command leave);

    std::thread worker;
    std::mutex lock;
    std::condition_variable wake; // the worker: commands came, or the stream stops
    std::condition_variable done; // the callers: a command ran
    std::deque<command> queue;
    std::uint64_t posted = 0, completed = 0;
    bool waiting = false; // the worker sleeps on `wake`
    bool stopping = false;
};

} // namespace qev_d3d9
