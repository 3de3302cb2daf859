#pragma once

#include <cstdint>

// The codes of the Edit, Draw, Bone and Animation menus that the main layer carries out, and
// the View menu's Return To Mainline.
namespace editcommand {

// Edit
constexpr int32_t kUndo = 3250;
constexpr int32_t kRedo = 3251;
constexpr int32_t kCut = 3252;
constexpr int32_t kCopy = 3253;
constexpr int32_t kPaste = 3254;
constexpr int32_t kPasteRelative = 3255;
constexpr int32_t kClear = 3256;
constexpr int32_t kCopyLayer = 3257;
constexpr int32_t kPasteLayer = 3258;
constexpr int32_t kNormalizeScale = 3259;
constexpr int32_t kResetScale = 3260;
constexpr int32_t kSelectAll = 3261;
constexpr int32_t kSelectNone = 3262;
constexpr int32_t kSelectInverse = 3263;
constexpr int32_t kSelectConnected = 3264;
constexpr int32_t kLockLayer = 3265;
constexpr int32_t kUnlockLayer = 3266;

// Draw
constexpr int32_t kSnapToGrid = 3281;
constexpr int32_t kResetLineWidth = 3282;
constexpr int32_t kPeak = 3284;
constexpr int32_t kSmooth = 3285;
constexpr int32_t kRaiseShape = 3286;
constexpr int32_t kLowerShape = 3287;
constexpr int32_t kRaiseToFront = 3288;
constexpr int32_t kLowerToBack = 3289;
constexpr int32_t kTriangulate = 3292;
constexpr int32_t kHidePoints = 3293;
constexpr int32_t kShowPoints = 3294;
constexpr int32_t kHideShape = 3295;
constexpr int32_t kShowShapes = 3296;
constexpr int32_t kFreezePoints = 3297;
constexpr int32_t kFreezeSelectedPoints = 3298;
constexpr int32_t kFreezeVisiblePoints = 3299;
constexpr int32_t kResetPoints = 3300;
constexpr int32_t kResetAllPoints = 3301;

// Bone
constexpr int32_t kReleasePoints = 3320;
constexpr int32_t kFlexiBindPoints = 3322;
constexpr int32_t kReleaseLayer = 3323;
constexpr int32_t kFlexiBindLayer = 3324;
constexpr int32_t kReleaseLayerAndPoints = 3325;
constexpr int32_t kSelectedBonesForFlexi = 3326;
constexpr int32_t kSmoothJoint = 3327;
constexpr int32_t kAllBonesForFlexi = 3328;
constexpr int32_t kResetRigging = 3329;
constexpr int32_t kHideControlledBones = 3330;
constexpr int32_t kHideSelectedBones = 3333;
constexpr int32_t kShowAllBones = 3334;
constexpr int32_t kShyBones = 3335;
constexpr int32_t kFreezePose = 3336;
constexpr int32_t kFreezeSelectedBones = 3337;
constexpr int32_t kFreezeVisibleBones = 3338;
constexpr int32_t kResetBone = 3339;
constexpr int32_t kResetAllBones = 3340;
constexpr int32_t kEnableVitruvian = 3341;
constexpr int32_t kDisableVitruvian = 3342;

// Animation
constexpr int32_t kEnableBoneDynamics = 3361;
constexpr int32_t kResetAllChannels = 3362;
constexpr int32_t kSetLayerStartTime = 3363;
constexpr int32_t kAlignWithCamera = 3364;
constexpr int32_t kSelectAllKeyframes = 3365;
constexpr int32_t kCopyCurrentFrame = 3367;
constexpr int32_t kAddKeyframe = 3368;
constexpr int32_t kClearLayerFirst = 3370;
constexpr int32_t kClearLayerLast = 3373;
constexpr int32_t kClearDocumentFirst = 3374;
constexpr int32_t kClearDocumentLast = 3377;
constexpr int32_t kUnmuteAll = 3378;
constexpr int32_t kCopyDeepFrame = 3379;
constexpr int32_t kPasteDeepFrames = 3381;
constexpr int32_t kConsolidateChannels = 3382;

// View
constexpr int32_t kReturnToMainline = 3654;

// Keys the channel at the frame with the value it has there.
template <class Channel> void KeyAtFrame(Channel& channel, int32_t frame)
{
	channel.SetValue(frame, channel.GetValue(frame));
}

} // namespace editcommand
