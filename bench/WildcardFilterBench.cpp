// WildcardFilterBench.cpp: a wildcard filter over text that holds its first piece
// everywhere and its last nowhere, at two sizes, beside the same wildcard written as
// ".*" between its quoted pieces and replaced with Boost.Regex directly. The library's
// cost grows with the text; the plain expression's with its square, and past some
// 10 KB Boost gives up on it.
#include <core/RegexUtils.hpp>

#include <string>

#include <benchmark/benchmark.h>
#include <boost/iostreams/filter/regex.hpp>
#include <boost/regex.hpp>

namespace {

using namespace velorin::core;

const char* const kWildcard = "a*b";

std::string text(benchmark::State& state)
{
   return std::string(static_cast<std::size_t>(state.range(0)), 'a');
}

void filterWithTheLibrary(benchmark::State& state)
{
   const std::string input = text(state);
   const boost::iostreams::regex_filter filter(regex_utils::wildcardPatternToRegex(kWildcard), "x");
   for (auto _ : state)
   {
      std::string output;
      if (regex_utils::filterString(input, filter, &output))
         state.SkipWithError("the filter failed");
      benchmark::DoNotOptimize(output.data());
   }
   state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(filterWithTheLibrary)->Name("WildcardFilter/Library")->Arg(2048)->Arg(8192)->Unit(benchmark::kMicrosecond);

void replaceWithDotStar(benchmark::State& state)
{
   const std::string input = text(state);
   const boost::regex expression("\\Qa\\E.*\\Qb\\E");
   for (auto _ : state)
      benchmark::DoNotOptimize(boost::regex_replace(input, expression, "x"));
   state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(replaceWithDotStar)
   ->Name("WildcardFilter/Peer:boost-regex-dot-star")
   ->Arg(2048)
   ->Arg(8192)
   ->Unit(benchmark::kMicrosecond);

} // namespace
