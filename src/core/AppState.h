#pragma once
// The App state: every field that outlives one event, with its initial value,
// plus the four ordered lists of a run.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "collage/Image.h"
#include "platform/ImageLoader.h"

namespace vantor::core {

// The three parallel lists of one people reply, in reply order.
struct PeopleList {
    std::vector<std::string> names;
    std::vector<std::string> urls;  // photo base addresses, without their "?sz=50"
    std::vector<std::string> ids;
};

// A photo of a person held across a change of who is shown: reused where the person's new tile
// has the side it was asked at.
struct HeldPhoto {
    int side = 0;
    collage::Image image;
    platform::KeptReply kept;
};

// One record of run, message-window, panel and composition fields, read and written by name.
struct AppState {
    // Run selection
    int maxPerson = 10;  // 10, 25, 50 or 100
    int theStyle = 1;    // 1..11
    int theGrid = 1;     // 1 Tall, 2 Showcase, 3 Small, 4 Big
    int theScale = 1;    // 1..3: a saved or shared collage is built at this many times the layout's pixels
    int viewScale = 0;   // 0..3: the scale the screen's view needs to draw the collage crisp (0: no view)
    // The scale the collage is composed at and its photos asked at: the saved one's, or the view's
    // where the view needs more pixels than that.
    int composedScale() const { return std::max(theScale, viewScale); }

    // Run progress: written by core::Run alone, read by everyone.
    bool isThisEnabled = true;  // the list entries accept presses: no run is busy
    bool doneDownloading = false;
    bool isDownloading = false;  // a photo was handled since the last cancel; stays set after a download
    bool cancelDownload = false;
    int currentImage = 0;
    int photosFailed = 0;                // photos of the last download that could not be loaded (failure tiles)
    int googleMax = 0;                   // the number of people of the last people reply, of whom at most 100 are read
    std::optional<std::string> sizeVar;  // "?sz=200", ...; none until the first request
    bool imageReady = false;
    bool signedOut = false;

    // Message window and panels
    bool canClose = true;
    bool showTip = false;
    bool windowShow = false;  // this click opened the More menu or the layout panel (both openers set it)
    bool styleShow = false;
    bool tagShow = false;

    // Composition: what the last build used
    std::optional<double> headerSize;
    std::optional<double> footerSize;
    collage::Image theHeader;               // null: none
    collage::Image theFooter;               // null: none
    std::vector<std::string> imageFilters;  // filter names, in the order applied
    std::optional<std::string> theMessage;  // the text of the last share

    // The four ordered lists. myList, myURLs and myIDs (the People list) always have equal length.
    std::vector<std::string> myList;  // display names
    std::vector<std::string> myURLs;  // photo base addresses, first "?sz=50" removed
    std::vector<std::string> myIDs;   // profile identifiers
    std::vector<collage::Image> myImages;
    std::vector<bool> myFailed;  // index for index with myImages: a failure tile stands there
    // Index for index with myImages: the reply each photo was decoded from, where it is kept.
    // While the collage is on screen the images of kept replies are let go (null) and made again
    // from them when the photos are composed anew (core::Run::photosToCompose).
    std::vector<platform::KeptReply> myReplies;

    // The whole people reply, hidden people included; the People list is its first 100 shown.
    PeopleList everyone;
    // Photos of the People list before a hide or a show, by profile identifier, while the new
    // list downloads.
    std::map<std::string, HeldPhoto, std::less<>> heldPhotos;

    // The canvas `theImage` shows now (null while the view is cleared), and the scale it was
    // composed at.
    collage::Image shownCollage;
    int shownScale = 0;

    // The series of requests that may feed the lists. Every request carries the series it was
    // sent in; a new run, a download start, a cancel, a sign-out and a layout restart begin a new
    // series, and a reply of any older series changes nothing and requests nothing.
    std::uint64_t series = 0;
};

}  // namespace vantor::core
