/*
 * Passes commands from posting threads to one worker in order, and keeps the list of dropped
 * objects until deleteAll destroys them. A post takes its number under the lock; the loop runs the
 * command with the lock released and then raises the completed count, which waitFor compares with
 * that number. The command's captures are released before the count goes up, so they are gone when
 * a waiter wakes. With no worker, the posting thread runs the command itself and gets 0 back.
 */
#include "platform/d3d9/commandstream.h"

#include "platform/d3d9/d3d9.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace qev_d3d9 {

namespace {
thread_local laterDeletes* threadDeletes = nullptr;
} // namespace

laterDeletes* laterDeletes::ofThisThread()
{
    return threadDeletes;
}

void laterDeletes::makeCurrent()
{
    threadDeletes = this;
}

void laterDeletes::add(refCounted* object)
{
    std::lock_guard<std::mutex> g(lock);
    objects.push_back(object);
}

void laterDeletes::deleteAll()
{
    // A destruction can drop the last reference to another object (a level surface its texture).
    for (;;) {
        // Swapping the list out lets destructors run without the lock, so one that leads back to
        // add cannot deadlock; the outer loop then picks up what it added.
        std::vector<refCounted*> now;
        {
            std::lock_guard<std::mutex> g(lock);
            now.swap(objects);
        }
        if (now.empty())
            return;
        for (refCounted* object : now)
            refCounted::destroy(object);
    }
}

bool workerWanted()
{
#ifdef __EMSCRIPTEN__
    return false; // a page has one thread
#else
    const char* v = std::getenv("QEV_D3D9_WORKER");
    return !v || std::strcmp(v, "0") != 0;
#endif
}

void commandStream::start(bool threaded, command enter, command leave)
{
    if (!threaded) {
        enter();
        return;
    }
    stopping = false;
    worker = std::thread([this, enter = std::move(enter), leave = std::move(leave)]() mutable {
        loop(std::move(enter), std::move(leave));
    });
}

void commandStream::stop()
{
    if (!worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(lock);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

std::uint64_t commandStream::post(command c)
{
    if (!threaded()) {
        c();
        return 0;
    }
    bool wakeWorker;
    std::uint64_t number;
    {
        std::lock_guard<std::mutex> g(lock);
        queue.push_back(std::move(c));
        number = ++posted;
        // Read under the lock: the worker is either asleep and needs the notify, or will find the
        // queue filled before it sleeps.
        wakeWorker = waiting;
    }
    if (wakeWorker)
        wake.notify_one();
    return number;
}

void commandStream::waitFor(std::uint64_t number)
{
    if (!threaded())
        return;
    std::unique_lock<std::mutex> g(lock);
    done.wait(g, [&] { return completed >= number; });
}

void commandStream::loop(command enter, command leave)
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "d3d9-worker"); // for profilers and debuggers
#endif
    enter();
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
        if (queue.empty()) {
            // Tested once the queue is empty, so commands posted before the stop still run.
            if (stopping)
                break;
            waiting = true;
            wake.wait(g, [&] { return !queue.empty() || stopping; });
            waiting = false;
            continue;
        }
        command c = std::move(queue.front());
        queue.pop_front();
        g.unlock();
        c();
        c = nullptr; // what the command held goes before it counts as run
        g.lock();
        ++completed;
        done.notify_all();
    }
    g.unlock();
    leave();
}

} // namespace qev_d3d9
