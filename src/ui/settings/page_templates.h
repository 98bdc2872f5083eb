// Dialog templates 106, 137, 138 and 139: the settings sheet's pages.
#pragma once

#include "dialog_template.h"

const DialogTemplate& ViewPageTemplate();      // 106 "Visualizzazione"
const DialogTemplate& EffectPageTemplate();    // 137 "Effetto transizione"
const DialogTemplate& ActionPageTemplate();    // 138 "Azione"
const DialogTemplate& BackgroundPageTemplate();  // 139 "Sfondo"

// Control identifiers of the pages.
enum SettingsControl {
    IdViewSizeGroupBox = 1055, IdViewSmall = 1045, IdViewMedium = 1046, IdViewLarge = 1047, IdViewOwn = 1048,
    IdTextGroupBox = 1056, IdShowTitle = 1069, IdShowDate = 1029, IdShowMemo = 1070,
    IdSpeedGroupBox = 1057, IdSpeedSlow = 1060, IdSpeedMedium = 1059, IdSpeedFast = 1061, IdSpeedManual = 1058,
    IdRepeatGroupBox = 1071, IdRepeatNone = 1062, IdRepeatAll = 1064,
    IdEffectHeading = 1036, IdDirectionHeading = 1032, IdEnterLabel = 1034, IdLeaveLabel = 1030,
    IdInEffectList = 1075, IdInDirectionList = 1076, IdOutEffectList = 1077, IdOutDirectionList = 1078,
    IdEffectSpeedGroupBox = 1050, IdEffectSlow = 1051, IdEffectMedium = 1052, IdEffectFast = 1053,
    IdColourGroupBox = 1066, IdColourSwatch = 1014, IdChangeColour = 1017, IdClipLabel = 1067,
    IdClipList = 1068, IdSoundLabel = 1070, IdSoundList = 1069, IdRepeatSound = 1081, IdTestSound = 1072,
    IdStopSound = 1073,
    // Free intervals, album order and shuffle, the time of day.
    IdSpeedCustom = 2201, IdIntervalSpin = 2202, IdOrderGroupBox = 2203, IdOrderName = 2204, IdOrderDate = 2205,
    IdShuffle = 2206, IdShowTime = 2207,
    // Pan and zoom while a photo is shown.
    IdMotion = 2441, IdMotionGentle = 2442, IdMotionStrong = 2443,
    // Music playlists and the screen of the show.
    IdMusicShuffle = 1241, IdScreenLabel = 1242, IdScreenList = 1243,
    // Colours.
    IdColourManaged = 1201,
};
