// The print job.
#include "printing/print_job.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/command_error.h"
#include "files/usable_cores.h"
#include "gdi/device_context.h"
#include "printing/card_fit.h"
#include "printing/card_renderer.h"
#include "printing/cards_ahead.h"

namespace kt739::tools {
namespace {

// A worker for each processor the program may use, the device's thread waiting on them, but
// no more than there are cards; none on one processor or for one card, which are worked out
// on the device's thread.
std::size_t workers_for(std::size_t cards) {
    const std::size_t cores = system::usable_cores();
    return cores > 1 && cards > 1 ? std::min(cores, cards) : 0;
}

// Asks the device itself rather than a remembered setting; equal sides count as portrait.
bool is_landscape(const gdi::device_context& dc) {
    return dc.gdiinfo().ulHorzRes > dc.gdiinfo().ulVertRes;
}

class job {
  public:
    job(const gdi::driver_library& driver, const printer_setup& printer, const image_loader& images,
        const warning_sink& warn)
        : driver_(driver), printer_(printer), images_(images), warn_(warn),
          default_orientation_(printer.resolved().Private.Orientation == DMORIENT_LANDSCAPE
                                   ? card_orientation::landscape
                                   : card_orientation::portrait),
          warnings_(warn) {}

    // Each card's images are decoded and dithered on worker threads, a few cards ahead of the
    // one the device draws, each image and its dots once for the cards that show it alike; the
    // first device of each orientation gives its cards' space.
    void run(std::span<const card> cards, const std::u16string& document,
             const card_progress& progress, std::size_t workers) {
        copies_from_settings_ =
            std::any_of(cards.begin(), cards.end(), [](const card& c) { return !c.copies; });
        // With workers every processor has a card; else, given a second one, the device's
        // thread dithers each image's rows as another thread decodes them.
        const decoding where =
            workers == 0 && system::usable_cores() > 1 ? decoding::ahead : decoding::here;
        cards_ahead ahead(cards, default_orientation_, images_, dithered_, workers, where);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            if (progress) {
                progress(i + 1, cards.size());
            }
            prepare(cards[i]);
            ahead.set_space(cards[i].orientation.value_or(default_orientation_),
                            card_space::of(*dc_));
            const prepared_card prepared = ahead.take(i);
            if (!dc_->in_document()) {
                dc_->start_doc(document);
            }
            dc_->start_page();
            card_renderer(*dc_, ahead.images(), fonts_, dithered_, warnings_)
                .draw(cards[i], prepared);
            dc_->end_page();
        }
        dc_->end_doc();
    }

  private:
    // A device in the card's orientation with the card's copy count.
    void prepare(const card& card) {
        const card_orientation wanted = card.orientation.value_or(default_orientation_);
        if (!dc_) {
            dc_.emplace(driver_, printer_.handle(), printer_.devmode(card.orientation));
            copies_ = settings_copies(card.orientation);
            warn_about_settings(card.orientation);
        } else if ((wanted == card_orientation::landscape) != is_landscape(*dc_)) {
            dc_->reset(printer_.devmode(wanted));
            copies_ = settings_copies(wanted);
            warn_about_settings(wanted);
        }
        if (const auto cut = cut_card_warning(wanted, card_space::of(*dc_).page,
                                              double(dc_->gdiinfo().ulLogPixelsX));
            cut) {
            warnings_.warn(*cut, *cut);
        }
        const DWORD copies = card.copies ? DWORD(*card.copies) : default_copies_;
        if (copies != copies_) {
            set_copy_count(*dc_, copies);
            copies_ = copies;
        }
    }

    // Each once a job, however many devices are made.
    void warn_about_settings(std::optional<card_orientation> orientation) {
        if (!warn_) {
            return;
        }
        for (const std::string& message : printer_.warnings(orientation, copies_from_settings_)) {
            warnings_.warn(message, message);
        }
    }

    // Also renews default_copies_, because the settings resolved for the other orientation may
    // carry another count.
    DWORD settings_copies(std::optional<card_orientation> orientation) {
        default_copies_ = printer_.resolved(orientation).Private.Copies;
        return default_copies_;
    }

    const gdi::driver_library& driver_;
    const printer_setup& printer_;
    const image_loader& images_;
    const warning_sink& warn_;
    card_orientation default_orientation_; // for cards that ask for none
    std::optional<gdi::device_context> dc_;
    DWORD copies_ = 0;                  // the count the device instance sends now
    DWORD default_copies_ = 0;          // the count of the settings, for cards that ask for none
    bool copies_from_settings_ = false; // some card asks for no count of its own
    // Kept for the whole job, across cards and devices: a warning whose subject names no card
    // (a missing font family, the settings) is said once a job, one naming its card's element
    // (off the card, overflowing) once for each card it concerns.
    warnings_once warnings_;
    text_fonts fonts_;
    dithered_cache dithered_;
};

} // namespace

void set_copy_count(gdi::device_context& dc, DWORD copies) {
    BYTE in[sizeof(DWORD)];
    std::memcpy(in, &copies, sizeof(copies));
    BYTE out[sizeof(DWORD)] = {};
    if (dc.escape(SETCOPYCOUNT, in, out) == 0) {
        throw output_error("the driver refused the copy count " + std::to_string(copies));
    }
}

std::optional<std::size_t> counting_sink::write(const std::uint8_t* bytes, std::size_t count) {
    // Cleared first, so that an errno left by some earlier call is not taken for this write's
    // reason.
    errno = 0;
    const std::optional<std::size_t> taken = inner_->write(bytes, count);
    if (!taken) {
        // Later failures often only follow from the first, so its reason is kept.
        if (!failure_) {
            failure_ = errno != 0 ? std::strerror(errno) : "the write failed";
        }
        return taken;
    }
    // Counts what the inner sink took, which may be less than was offered.
    bytes_ += *taken;
    return taken;
}

void print_cards(const gdi::driver_library& driver, const printer_setup& printer,
                 std::span<const card> cards, const std::u16string& document,
                 const image_loader& images, const card_progress& progress,
                 const warning_sink& warn, std::optional<std::size_t> workers) {
    if (cards.empty()) {
        return;
    }
    try {
        job(driver, printer, images, warn)
            .run(cards, document, progress, workers.value_or(workers_for(cards.size())));
    } catch (const gdi::gdi_error& error) {
        throw output_error(error.what());
    }
}

} // namespace kt739::tools
