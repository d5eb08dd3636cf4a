// The address display's per-row costs: the address book scan and the name cache.
#include "alerts/AddressBook.h"
#include "alerts/NameCache.h"

#include <benchmark/benchmark.h>

using namespace lk;

namespace {

// A book of `n` nodes with one /24 range each, 10.0.0.0 upwards.
AddressBook Book(int n) {
    AddressBook book;
    for (int i = 0; i < n; ++i) {
        AddressNode node;
        node.id = quint32(i + 1);
        node.name = QStringLiteral("net%1").arg(i);
        const quint32 start = 0x0A000000u + quint32(i) * 256;
        node.ranges = {AddressRange{start, start + 255}};
        book.Append(node);
    }
    return book;
}

// The worst case of a row in address book mode: an address in no node.
void BM_FindByAddressMiss(benchmark::State& state) {
    const AddressBook book = Book(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(book.FindByAddress(0xC0A80001u));
}
BENCHMARK(BM_FindByAddressMiss)->Arg(100)->Arg(1000)->Arg(10000);

// A full cache taking new names (each one drops the lowest address).
void BM_NameCacheInsertWhenFull(benchmark::State& state) {
    NameCache cache;
    for (quint32 a = 1; a <= NameCache::kMaxEntries; ++a)
        cache.Insert(a, QStringLiteral("host"));
    quint32 next = NameCache::kMaxEntries + 1;
    for (auto _ : state)
        cache.Insert(next++, QStringLiteral("host.example"));
}
BENCHMARK(BM_NameCacheInsertWhenFull);

} // namespace

BENCHMARK_MAIN();
