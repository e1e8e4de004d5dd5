/*
 * Builds the numbered series of entries and the control lists derived from them. Each table is a
 * function-local static, so it is built on the first call, stays unchanged and is returned by
 * reference or as a span from then on. The four series functions fill captions and summaries in
 * step, and allSeries gathers their addresses. hiddenAtLaunch and fontSizedControls walk that
 * list, so a series added there reaches both.
 */
#include "app/Choices.h"

#include <array>

#include "collage/Layouts.h"
#include "collage/Styles.h"
#include "core/Controls.h"
#include "output/ShareText.h"

namespace vantor::app {

const Series& styleSeries()
{
    static const Series series = [] {
        Series s{core::kStyleSeries, "styleGroup", {}, {}};
        // Entries count from 1 but the vectors from 0: entry 3 is pushed third and lands at index
        // 2. Every number up to styleCount() must have a row, because the pointer is dereferenced
        // unchecked.
        for (int n = 1; n <= collage::styleCount(); ++n) {
            s.captions.push_back(collage::styleTable(n)->caption);
            s.summaries.push_back(collage::styleTable(n)->summary);
        }
        return s;
    }();
    return series;
}

const Series& layoutSeries()
{
    static const Series series = [] {
        Series s{core::kGridSeries, "gridGroup", {}, {}};
        for (int n = 1; n <= collage::layoutCount(); ++n) {
            s.captions.push_back(collage::layoutTable(n)->name);
            s.summaries.push_back(collage::layoutTable(n)->summary);
        }
        return s;
    }();
    return series;
}

const Series& shareSeries()
{
    static const Series series = [] {
        Series s{core::kTagSeries, "tagGroup", {}, {}};
        for (const output::ShareFormatRow& row : output::shareFormats()) {
            s.captions.push_back(row.caption);
            s.summaries.push_back(row.summary);
        }
        return s;
    }();
    return series;
}

const Series& scaleSeries()
{
    // Series holds only string views, so text made at run time needs an owner that outlives it.
    // These static arrays are that owner; with local strings the views would dangle once the
    // lambda returned. Scale 2 is stored at index 1 as "2×".
    static const std::array<std::string, collage::kMaxScale> captions = [] {
        std::array<std::string, collage::kMaxScale> out;
        for (int n = 1; n <= collage::kMaxScale; ++n)
            out[static_cast<std::size_t>(n - 1)] = std::to_string(n) + "\u00D7";
        return out;
    }();
    static const std::array<std::string, collage::kMaxScale> summaries = [] {
        std::array<std::string, collage::kMaxScale> out;
        for (int n = 1; n <= collage::kMaxScale; ++n)
            out[static_cast<std::size_t>(n - 1)] = std::to_string(collage::kCanvasWidth * n) + " pixels wide";
        return out;
    }();
    // Must stay below both arrays, since it takes views of their finished strings.
    static const Series series = [] {
        Series s{core::kScaleSeries, "scaleRow", {}, {}};
        for (std::size_t i = 0; i < captions.size(); ++i) {
            s.captions.emplace_back(captions[i]);
            s.summaries.emplace_back(summaries[i]);
        }
        return s;
    }();
    return series;
}

std::span<const Series* const> allSeries()
{
    static const std::array<const Series*, 4> all{&styleSeries(), &layoutSeries(), &shareSeries(), &scaleSeries()};
    return all;
}

const std::vector<std::string>& hiddenAtLaunch()
{
    static const std::vector<std::string> hidden = [] {
        std::vector<std::string> out{"tipWindow", "moreGroup", "hiddenGroup"};
        // Appends styleGroup, gridGroup, tagGroup and scaleRow, in that order.
        for (const Series* series : allSeries()) out.emplace_back(series->panel);
        return out;
    }();
    return hidden;
}

const std::vector<std::string>& fontSizedControls()
{
    static const std::vector<std::string> controls = [] {
        std::vector<std::string> out;
        for (const core::ListEntry& entry : core::listEntries()) out.push_back(entry.control);
        for (const core::PressFeedback& button : core::kButtons) out.emplace_back(button.control);
        out.emplace_back("tipHeader");
        out.emplace_back("tipText");
        // Numbers start at 1 here too, matching the control names; a series without entries adds
        // nothing.
        for (const Series* series : allSeries())
            for (int n = 1; n <= series->count(); ++n) out.push_back(core::seriesControl(series->prefix, n));
        return out;
    }();
    return controls;
}

}  // namespace vantor::app
