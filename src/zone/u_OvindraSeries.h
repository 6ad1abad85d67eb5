#pragma once
// The stored points of a zone-model run: one record of 16 doubles per room or calculation point
// and stored time point. A room that smoke has not reached keeps the same record for most of a
// run (a building's far floors for all of it), so a series holds each run of equal neighbouring
// records once: what a run holds grows with what changes, and a series of records that all
// differ costs about what a plain array of them does (MaxHeldBytes).
//
// Threads: a series is written by one thread at a time and read by any while nobody writes it.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

// One time point of one room or calculation point: 16 doubles, also the stored layout.
struct TiParams {
    double Fp = 0;                 // fire area, m2 (fire room)
    double Gk = 0;                 // mass flow into the layer at ambient density, kg/s
    double Yk = 0;                 // lower boundary of the smoke layer, m
    double Ro2 = 0;                // layer density, kg/m3
    double T2 = 0;                 // layer temperature, K
    double Gm = 0;                 // mass flow out through openings, kg/s
    double Gd = 0;                 // mass flow removed by smoke exhaust, kg/s
    double YkP = 0;                // predicted layer boundary, m
    double OFP_T = 0;              // temperature at the point, K
    double OFP_L = 0;              // visibility at the point, m
    double OFP_RoO2 = 0;           // oxygen partial density, kg/m3
    double OFP_q = 0;              // heat flux, W/m2
    double OFP_Roi[3] = {0, 0, 0}; // partial densities of CO, CO2, HCl, kg/m3
    double PSIud = 0;              // mass burning rate, kg/s (fire room)
};
static_assert(sizeof(TiParams) == 128, "TiParams is stored as 16 raw doubles");

// True when the two records hold the same bits (a NaN equals itself, 0 and -0 differ).
bool SameRecord(const TiParams &A, const TiParams &B);

// The records of the stored points of one room or calculation point, index 0 first. Reads as an
// array; a point is written with Set (or push_back), which keeps equal neighbours together.
class TiParamsArray {
public:
    TiParamsArray() = default;
    TiParamsArray(const TiParamsArray &AOther);
    TiParamsArray &operator=(const TiParamsArray &AOther);
    TiParamsArray(TiParamsArray &&) noexcept = default;
    TiParamsArray &operator=(TiParamsArray &&) noexcept = default;
    ~TiParamsArray() = default;

    size_t size() const { return FRuns == 0 ? 0 : RunAt(FRuns - 1).End; }
    bool empty() const { return FRuns == 0; }
    // Precondition: AIndex < size().
    const TiParams &operator[](size_t AIndex) const;
    const TiParams &back() const { return (*this)[size() - 1]; }

    void clear();
    // ACount records equal to AValue.
    void assign(size_t ACount, const TiParams &AValue);
    // Points past the old end are zero records; a shorter series drops its last points.
    void resize(size_t ACount);
    void push_back(const TiParams &AValue);
    // Point AIndex < size() becomes AValue.
    void Set(size_t AIndex, const TiParams &AValue);

    // The runs of equal records in order: AVisit(first point, number of points, record).
    template <typename F> void ForEachRun(F AVisit) const
    {
        size_t first = 0;
        for (size_t r = 0; r < FRuns; ++r) {
            const TRun &run = RunAt(r);
            AVisit(first, run.End - first, run.Value);
            first = run.End;
        }
    }
    size_t RunCount() const { return FRuns; }
    // Bytes of memory the series holds beside its own object.
    size_t HeldBytes() const;
    // The most a series of ACount points can hold, all its records different.
    static size_t MaxHeldBytes(size_t ACount);

    // Points equal bit for bit.
    bool operator==(const TiParamsArray &AOther) const;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = TiParams;
        using difference_type = std::ptrdiff_t;
        using pointer = const TiParams *;
        using reference = const TiParams &;

        const_iterator() = default;
        const_iterator(const TiParamsArray *ASeries, size_t AIndex) : FSeries(ASeries), FIndex(AIndex) {}
        reference operator*() const { return (*FSeries)[FIndex]; }
        pointer operator->() const { return &(*FSeries)[FIndex]; }
        const_iterator &operator++()
        {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++FIndex;
            return was;
        }
        const_iterator &operator--()
        {
            --FIndex;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            --FIndex;
            return was;
        }
        bool operator==(const const_iterator &AOther) const { return FIndex == AOther.FIndex; }

    private:
        const TiParamsArray *FSeries = nullptr;
        size_t FIndex = 0;
    };
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

private:
    // A run of equal records: its record and the index after its last point.
    struct TRun {
        TiParams Value;
        uint64_t End = 0;
    };
    // Runs are kept in blocks of this many, allocated as they are needed.
    static constexpr size_t BlockRuns = 16;

    const TRun &RunAt(size_t ARun) const { return FBlocks[ARun / BlockRuns][ARun % BlockRuns]; }
    TRun &RunAt(size_t ARun) { return FBlocks[ARun / BlockRuns][ARun % BlockRuns]; }
    size_t RunStart(size_t ARun) const { return ARun == 0 ? 0 : RunAt(ARun - 1).End; }
    // The run that holds point AIndex < size().
    size_t RunOf(size_t AIndex) const;
    void InsertRun(size_t ARun, const TiParams &AValue, uint64_t AEnd);
    void EraseRun(size_t ARun);
    // Joins run ARun with its neighbours where they hold the same record.
    void JoinAround(size_t ARun);

    std::vector<std::unique_ptr<TRun[]>> FBlocks;
    size_t FRuns = 0;
};
