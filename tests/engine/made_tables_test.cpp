#include "colouring.h"
#include "interior.h"
#include "made_tables.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace zevok;

namespace {
// The first entry where the committed table and its construction differ, compared as bits:
// a table a last bit away moves the points or colours next to it.
template <class A, class B> void expectSameBits(const A &committed, const B &made, const char *name)
{
    ASSERT_EQ(committed.size(), made.size()) << name;
    for (std::size_t i = 0; i < made.size(); ++i)
        ASSERT_EQ(std::memcmp(&committed[i], &made[i], sizeof made[i]), 0)
            << name << "[" << i << "] is " << committed[i] << ", made " << made[i]
            << ": run zevok_print_tables " << name << " > engine/" << name << ".inc";
}
} // namespace

TEST(MadeTables, CommittedTablesAreTheirConstructionsBitForBit)
{
    expectSameBits(
        FourthPowerInterior::radius, made_tables::fourthPowerEdge(), "fourth_power_edge");
    expectSameBits(
        FourthPowerInterior::bounds, made_tables::fourthPowerBounds(), "fourth_power_bounds");
    expectSameBits(colour_detail::LinearOfBytes, made_tables::linearOfBytes(), "linear_of_bytes");
    expectSameBits(colour_detail::ByteEdges, made_tables::byteEdges(), "byte_edges");
}
