// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the compiled-in pictures live. Link velmoria_resources and they are
// registered before main() runs; nothing has to be initialised by hand.

#include <QString>

namespace velmoria::pictures {

inline constexpr const char* kBackground = ":/pictures/background.png";   // 802 x 517
inline constexpr const char* kLogo = ":/pictures/logo.png";               // 539 x 402
inline constexpr const char* kInfo = ":/pictures/info.png";               // 802 x 70
inline constexpr const char* kSponsor = ":/pictures/sponsor.png";         // 120 x 156
inline constexpr const char* kMuteOn = ":/pictures/mute0.png";            // 43 x 70, sound on
inline constexpr const char* kMuteOff = ":/pictures/mute1.png";           // 43 x 70, muted
inline constexpr const char* kMuteDown = ":/pictures/mute_down.png";      // 43 x 70
inline constexpr const char* kStopUp = ":/pictures/stop_up.png";          // 44 x 70
inline constexpr const char* kStopDown = ":/pictures/stop_down.png";      // 44 x 70
inline constexpr const char* kProgress = ":/pictures/progress.png";       // 129 x 3
inline constexpr const char* kLoadUp = ":/pictures/load_up.png";          // 177 x 35, reads "Open"
inline constexpr const char* kLoadDown = ":/pictures/load_down.png";
inline constexpr const char* kCancelUp = ":/pictures/cancel_up.png";      // 89 x 35, reads "Close"
inline constexpr const char* kCancelDown = ":/pictures/cancel_down.png";
inline constexpr const char* kApplyUp = ":/pictures/apply_up.png";        // 175 x 36
inline constexpr const char* kApplyDown = ":/pictures/apply_down.png";
inline constexpr const char* kCloseUp = ":/pictures/close_up.png";        // 89 x 36
inline constexpr const char* kCloseDown = ":/pictures/close_down.png";
inline constexpr const char* kUrlBack = ":/pictures/url_back.png";        // 348 x 151, Open URL dialog
inline constexpr const char* kProxyBack = ":/pictures/proxy_back.png";    // 289 x 163, proxy dialog
inline constexpr const char* kAboutBack = ":/pictures/about_back.png";    // 351 x 150, About dialog
inline constexpr const char* kHandCursor = ":/cursors/hand.png";          // 32 x 32
inline constexpr int kHandHotSpotX = 6;                                   // the fingertip
inline constexpr int kHandHotSpotY = 1;
inline constexpr const char* kIcon = ":/icons/AAA.png";                   // 64 x 64
inline constexpr const char* kListFileIcon = ":/icons/AAA-2.png";         // 64 x 64, dorvik's list files
inline constexpr int kIconSizes[] = {16, 32, 48, 256};                   // ":/icons/AAA-<size>.png"

// ":/pictures/flags/<index>.png" for the rows of the flag table that have a
// flag; "" for index 10 and for indexes outside 0..13.
QString flagPath(int index);

// ":/pictures/wmp<generation>.png" for generations 9 to 12, else "".
QString playerBadgePath(int generation);

// ":/icons/AAA-<size>.png" for the sizes in kIconSizes, else "".
QString iconPath(int size);

}  // namespace velmoria::pictures
