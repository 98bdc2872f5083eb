/*
 * Reorders a vector of slides at random or by date by moving the pointers, so each slide keeps its
 * address. For the date order, several threads first gather the dates, then one thread sorts.
 */
#include "album_order.h"

#include <algorithm>
#include <numeric>
#include <thread>

void ShufflePass(Slides& slides, std::mt19937_64& random, const SlideItem* notFirst) {
    const size_t n = slides.size();
    if (n < 2) return;
    // Fisher-Yates, with the generator's own numbers (not a library's distribution), so
    // that a seed gives the same order everywhere.
    for (size_t i = n - 1; i > 0; --i) std::swap(slides[i], slides[size_t(random() % (i + 1))]);
    // Swaps with a random later slot; n is at least 2 here, so the divisor n - 1 is not zero.
    if (notFirst && slides[0].get() == notFirst) std::swap(slides[0], slides[1 + size_t(random() % (n - 1))]);
}

void OrderByDate(Slides& slides, const TakenAtReader& takenAt, std::atomic<int>* done, int threads) {
    const size_t n = slides.size();
    std::vector<std::string> dates(n);
    if (threads <= 0) threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(n, 1)));
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The shared counter gives each index to one thread, so each element of dates has a single
        // writer and needs no lock.
        for (size_t i = next++; i < n; i = next++) {
            dates[i] = takenAt(slides[i]->Path);
            if (done) ++*done;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indices, so that dates still matches the unmoved slides; an order of {2, 0, 1} puts
    // old slide 2 first.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (dates[a].empty() != dates[b].empty()) return dates[b].empty();  // dated ones first
        return dates[a] < dates[b];
    });
    Slides sorted;
    sorted.reserve(n);
    for (size_t i : order) sorted.push_back(std::move(slides[i]));
    slides = std::move(sorted);
}
