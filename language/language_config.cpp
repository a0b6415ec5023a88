#include "language/language_config.h"

namespace language {

// One row a line: version, Chinese, English. Keep each text exactly as its label holds it.
const LanguageConfig::Row LanguageConfig::languageArray[] = {
    // The shell: top bar, toy picker, menu
    {"1.0", "菜单", "Menu"},
    {"1.0", "换一个", "Next toy"},
    {"1.0", "画面", "View"},
    {"1.0", "玩具", "Toys"},
    {"1.0", "继续", "Resume"},
    {"1.0", "暂停", "Paused"},
    {"1.0", "玩家", "Player"},
    // The toys, by their picker names
    {"1.0", "史莱姆", "Slime"},
    {"1.0", "吹泡泡", "Bubbles"},
    {"1.0", "泡泡纸", "Bubble wrap"},
    {"1.0", "切肥皂", "Soap"},
    {"1.0", "弹珠", "Marble"},
    {"1.0", "重置", "Reset"},
    {"1.0", "音量", "Volume"},
    // The slimes of the catalogue
    {"1.0", "宝石红橡胶泥", "Rubber Ruby"},
    {"1.0", "碧湖流沙泥", "Lagoon Ooze"},
    {"1.0", "莓果果冻泥", "Berry Jelly"},
    {"1.0", "蜜桃奶油泥", "Peach Putty"},
    {"1.0", "水晶咔咔泥", "Crystal Crunch"},
    {"1.0", "云朵棉花泥", "Cloud Fluff"},
    // Region keys of the ad components, the daily gift and its dialog, the native ad's badge
    {"1.0", "更多游戏", "More games"},
    {"1.0", "隐私政策", "Privacy policy"},
    {"1.0", "每日礼包：游戏中心", "Daily gift: game center"},
    {"1.0", "每天打开一次游戏中心，即可领取礼包", "Open the game center once a day for a gift"},
    {"1.0", "游戏中心", "Game center"},
    {"1.0", "关闭", "Close"},
    {"1.0", "广告", "Ad"},
    // Toasts of the rewarded video, as the ad manager words them
    {"1.0", "观看完整视频可获得奖励", "Watch the full video for a reward"},
    {"1.0", "成功获得奖励", "Reward for success"},
    {"1.0", "暂时无广告", "No advertising for the time being"},
    {"1.0", "未观看完整视频无法获得奖励", "No reward for not watching full video"},
    // The ambient mixer: its key in the menu, its panel, the sounds by name, the vibration switch
    {"1.0", "声音", "Sounds"},
    {"1.0", "振动", "Vibration"},
    {"1.0", "全部关闭", "Clear"},
    {"1.0", "看个视频就能解锁", "Watch a video to unlock"},
    {"1.0", "看一段短视频即可解锁声音", "Unlock a sound by watching a short video"},
    {"1.0", "定时关闭", "Sleep timer"},
    {"1.0", "关", "Off"},
    {"1.0", "雨声", "Rain"},
    {"1.0", "海浪", "Ocean waves"},
    {"1.0", "篝火", "Campfire"},
    {"1.0", "风声", "Wind"},
    {"1.0", "溪流", "Stream"},
    {"1.0", "夏夜虫鸣", "Night insects"},
    {"1.0", "鸟鸣", "Birdsong"},
    {"1.0", "褐噪音", "Brown noise"},
    // The mixer's mixes, its master volume, and the names a mix of the player's may take
    {"1.0", "雨夜", "Rainy night"},
    {"1.0", "海边", "Seaside"},
    {"1.0", "森林", "Forest"},
    {"1.0", "保存", "Save"},
    {"1.0", "改名", "Rename"},
    {"1.0", "删除", "Delete"},
    {"1.0", "我的混音", "My mix"},
    {"1.0", "睡眠", "Sleep"},
    {"1.0", "放松", "Relax"},
    {"1.0", "专注", "Focus"},
    {"1.0", "阅读", "Reading"},
    {"1.0", "小憩", "Nap"},
    {"1.0", "夜晚", "Night"},
    {"1.0", "分享", "Share"},
    {"1.0", "链接已复制", "Link copied"},
    {"1.0", "这台手机没有振动器", "This phone has no vibrator"},
    // The game's name
    {"1.0", "解压史莱姆", "Slime Toys"},
    // Older captions, kept for scenes that still carry them; "暂停" reads "Paused" above.
    {"1.0", "暂停", "PAUSE"},
};

const std::size_t LanguageConfig::rowCount = std::size(LanguageConfig::languageArray);

const LanguageConfig::Row* LanguageConfig::find(const Row* rows, std::size_t count, int column,
                                                std::string_view text) {
    if (column < 1 || column > 2) return nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i][static_cast<std::size_t>(column)] == text) return &rows[i];
    return nullptr;
}

}  // namespace language
