/*
 * Colours go to OKLab through labOf wherever distance or lightness matters, and to HSV for hue and
 * saturation keys. Sorting builds two keys per colour once and stable-sorts an index list.
 * Near-duplicate removal compares each colour with those already kept. The ramp steps lightness in
 * OKLCh and bisects chroma back into sRGB. Reduction merges clusters by weighted squared distance,
 * caching each cluster's cheapest partner. No state is shared between calls.
 */
#include "palettes/palette_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/srgb.h"
#include "core/color_math.h"
#include "palettes/palette_reader.h"

namespace {

constexpr int maxRampColors = 256;
// Below this HSV saturation the Hue sort gives a colour the key -1, grouping greys first and
// ordering them by lightness.
constexpr float greySaturation = 0.04f;

Oklab labOf(Color c) { return oklabFromSrgb8(c.r, c.g, c.b); }

float labDistanceSquared(const Oklab& p, const Oklab& q) {
    const float dL = p.L - q.L;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    return dL * dL + da * da + db * db;
}

constexpr ChoiceTable::Choice<PaletteSortMode> sortModeRows[] = {
    {PaletteSortMode::Hue, "Hue"},
    {PaletteSortMode::Lightness, "Brightness"},
    {PaletteSortMode::Saturation, "Saturation"},
};
// The rows must follow enum value order, or the build fails.
static_assert(ChoiceTable::inNumberOrder(sortModeRows), "sort modes out of number order");

}  // namespace

namespace PaletteSortModes {
std::span<const ChoiceTable::Choice<PaletteSortMode>> all() { return sortModeRows; }
}  // namespace PaletteSortModes

std::vector<int32_t> sortPaletteColors(const std::vector<Color>& colors, PaletteSortMode mode) {
    std::vector<int32_t> order(colors.size());
    std::iota(order.begin(), order.end(), 0);
    // Any other value returns the identity order.
    if (mode != PaletteSortMode::Hue && mode != PaletteSortMode::Lightness && mode != PaletteSortMode::Saturation)
        return order;

    struct Keys {
        float first;
        float second;
    };
    std::vector<Keys> keys(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        const Hsv hsv = rgbToHsv(colors[i]);
        const float L = labOf(colors[i]).L;
        switch (mode) {
            case PaletteSortMode::Hue: keys[i] = {hsv.s < greySaturation ? -1.0f : hsv.h, L}; break;
            case PaletteSortMode::Lightness: keys[i] = {L, hsv.h}; break;
            default: keys[i] = {hsv.s, L}; break;
        }
    }
    // Stable, so equal key pairs keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const Keys& ka = keys[size_t(a)];
        const Keys& kb = keys[size_t(b)];
        if (ka.first != kb.first) return ka.first < kb.first;
        return ka.second < kb.second;
    });
    return order;
}

std::vector<Color> removeNearDuplicates(const std::vector<Color>& colors, float threshold) {
    // A negative or NaN threshold drops exact duplicates only.
    const float limit = threshold > 0.0f ? threshold : 0.0f;
    const float limitSquared = limit * limit;
    std::vector<Color> kept;
    std::vector<Oklab> keptLab;
    for (const Color& c : colors) {
        const Oklab lab = labOf(c);
        bool duplicate = false;
        for (size_t k = 0; k < kept.size() && !duplicate; ++k) {
            // Colours of different alpha never count as duplicates.
            if (kept[k].a != c.a) continue;
            // With threshold 0.02, a colour 0.015 from a kept one of equal alpha is dropped; equal
            // colours are dropped even at threshold 0.
            duplicate = kept[k] == c || labDistanceSquared(keptLab[k], lab) <= limitSquared;
        }
        if (duplicate) continue;
        kept.push_back(c);
        keptLab.push_back(lab);
    }
    // For example, two equal reds would leave one, so both come back; empty input also returns as
    // it is.
    if (kept.size() < 2) return colors;
    return kept;
}

std::vector<Color> makeColorRamp(Color base, int count, float hueShiftDegrees) {
    // A count of 1 becomes 2, and 1000 becomes 256.
    const int n = std::clamp(count, 2, maxRampColors);
    const Oklab lab = labOf(base);
    const float L = lab.L;
    const float chroma = std::sqrt(lab.a * lab.a + lab.b * lab.b);
    const float hue = std::atan2(lab.b, lab.a);
    // L 0.6 gives a dark end of 0.15 and a light end of 0.92.
    const float darkL = 0.25f * L;
    const float lightL = L + 0.8f * (1.0f - L);

    // With n = 5 and L 0.6: (0.45 / 0.77) × 4 ≈ 2.34, so the base sits at u = 2.
    const float basePosition = (L - darkL) / std::max(0.0001f, lightL - darkL) * float(n - 1);
    const int u = std::clamp(int(std::floor(basePosition + 0.5f)), 0, n - 1);
    const float endSpan = std::max(0.0001f, std::max(L, 1.0f - L));
    const float hueShift = float(M_PI) / 180.0f * (std::isfinite(hueShiftDegrees) ? hueShiftDegrees : 0.0f);

    std::vector<Color> ramp(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (i == u) {
            ramp[size_t(i)] = base;
            continue;
        }
        // The division by u happens only when i < u, so u ≥ 1. The division by n-u-1 happens only
        // when i > u, so it is at least 1.
        const float Li = i < u ? darkL + (float(i) / float(u)) * (L - darkL)
                               : L + (float(i - u) / float(n - u - 1)) * (lightL - L);
        // L − darkL is 0.75L and lightL − L is 0.8(1−L), both within endSpan, so t stays in 0..1
        // and chroma keeps at least half its value.
        const float t = std::fabs(Li - L) / endSpan;
        const float Ci = (1.0f - 0.5f * t * t) * chroma;
        // The turn follows the signed step from the base, so darker and lighter steps turn
        // opposite ways and the two ends differ by the full shift.
        const float hi = hue + (float(i - u) / float(n - 1)) * hueShift;
        const float cosH = std::cos(hi);
        const float sinH = std::sin(hi);
        LinearInGamut rgb = oklchToLinear(Li, Ci, cosH, sinH);
        // Sixteen halvings of the chroma range 0..Ci, at fixed lightness and hue, close in on the
        // most chroma still inside sRGB.
        if (!rgb.inGamut) {
            float low = 0.0f;
            float high = Ci;
            for (int step = 0; step < 16; ++step) {
                const float mid = 0.5f * (low + high);
                if (oklchToLinear(Li, mid, cosH, sinH).inGamut) low = mid;
                else high = mid;
            }
            rgb = oklchToLinear(Li, low, cosH, sinH);
        }
        // Every generated step takes the base colour's alpha.
        ramp[size_t(i)] = Color{linearToSrgb8(std::clamp(rgb.linear.x, 0.0f, 1.0f)),
                                linearToSrgb8(std::clamp(rgb.linear.y, 0.0f, 1.0f)),
                                linearToSrgb8(std::clamp(rgb.linear.z, 0.0f, 1.0f)), base.a};
    }
    return ramp;
}

std::vector<Color> reducePalette(const std::vector<Color>& colors, int targetCount) {
    // A target of 0 or less counts as 1.
    const size_t target = size_t(std::max(1, targetCount));
    if (colors.size() <= target) return colors;

    // weight is the member count and L, a, b are the members' mean. partner with cost is the
    // cheapest merge known, or -1 and infinity when there is none.
    struct Cluster {
        double L, a, b;
        double weight = 1.0;
        std::vector<int32_t> members;
        bool alive = true;
        int32_t partner = -1;
        double cost = std::numeric_limits<double>::infinity();
    };
    const size_t n = colors.size();
    std::vector<Cluster> clusters(n);
    std::vector<Oklab> labs(n);
    for (size_t i = 0; i < n; ++i) {
        labs[i] = labOf(colors[i]);
        clusters[i].L = labs[i].L;
        clusters[i].a = labs[i].a;
        clusters[i].b = labs[i].b;
        clusters[i].members.push_back(int32_t(i));
    }
    auto mergeCost = [&](size_t i, size_t j) {
        const Cluster& p = clusters[i];
        const Cluster& q = clusters[j];
        const double dL = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
        // The rise in summed squared distance from joining the two: two single colours 0.1 apart
        // cost 0.01 × 1 × 1 / 2 = 0.005.
        return (dL * dL + da * da + db * db) * p.weight * q.weight / (p.weight + q.weight);
    };
    auto findPartner = [&](size_t i) {
        Cluster& c = clusters[i];
        c.partner = -1;
        c.cost = std::numeric_limits<double>::infinity();
        for (size_t j = 0; j < n; ++j) {
            if (j == i || !clusters[j].alive) continue;
            const double cost = mergeCost(i, j);
            if (c.partner < 0 || cost < c.cost) {
                c.partner = int32_t(j);
                c.cost = cost;
            }
        }
    };
    for (size_t i = 0; i < n; ++i) findPartner(i);

    size_t alive = n;
    // Each round folds the partner of the cheapest cached pair into `keep`.
    while (alive > target) {
        size_t keep = n;
        for (size_t i = 0; i < n; ++i) {
            if (!clusters[i].alive || clusters[i].partner < 0) continue;
            if (keep == n || clusters[i].cost < clusters[keep].cost) keep = i;
        }
        if (keep == n) break;
        const size_t gone = size_t(clusters[keep].partner);
        Cluster& k = clusters[keep];
        Cluster& g = clusters[gone];
        const double w = k.weight + g.weight;
        k.L = (k.L * k.weight + g.L * g.weight) / w;
        k.a = (k.a * k.weight + g.a * g.weight) / w;
        k.b = (k.b * k.weight + g.b * g.weight) / w;
        k.weight = w;
        k.members.insert(k.members.end(), g.members.begin(), g.members.end());
        g.alive = false;
        g.members.clear();
        --alive;

        // Clusters that pointed at either merged one search again; the rest only check whether the
        // grown cluster beats their cached partner.
        for (size_t i = 0; i < n; ++i) {
            if (i == keep || !clusters[i].alive) continue;
            Cluster& c = clusters[i];
            if (c.partner == int32_t(keep) || c.partner == int32_t(gone)) {
                findPartner(i);
            } else {
                const double cost = mergeCost(i, keep);
                if (cost < c.cost) {
                    c.partner = int32_t(keep);
                    c.cost = cost;
                }
            }
        }
        // Its mean and weight moved, so its own partner is searched again.
        findPartner(keep);
    }

    // Each cluster gives its member nearest to the mean; taking them in the
    // order of those members' own indices keeps the result a subsequence of
    // the input.
    std::vector<int32_t> chosen;
    for (const Cluster& c : clusters) {
        if (!c.alive) continue;
        int32_t best = c.members.front();
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int32_t m : c.members) {
            const Oklab& lab = labs[size_t(m)];
            const double dL = lab.L - c.L, da = lab.a - c.a, db = lab.b - c.b;
            const double d = dL * dL + da * da + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = m;
            }
        }
        chosen.push_back(best);
    }
    std::sort(chosen.begin(), chosen.end());
    std::vector<Color> reduced;
    reduced.reserve(chosen.size());
    for (int32_t i : chosen) reduced.push_back(colors[size_t(i)]);
    return reduced;
}

std::vector<Color> parseHexColorLines(const std::string& text, int& skipped) {
    std::vector<Color> colors;
    size_t start = 0;
    // `<=` makes the text after the last newline a line too; empty text gives one blank line,
    // which is ignored.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Blanks and tabs are trimmed at both ends, and a trailing \r too, so CRLF text reads like
        // LF text.
        size_t first = start;
        size_t last = end;
        while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
        while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r')) --last;
        if (last > first) {
            Color c;
            // `skipped` is only added to, never reset: "#FF0000\r\n  junk\n\n" gives one colour
            // and adds 1.
            if (parseColorString(text.substr(first, last - first), c)) colors.push_back(c);
            else ++skipped;
        }
        start = end + 1;
    }
    return colors;
}
