/*
 * Registers the SettingsData record and binds the sound, music and haptic services as singles.
 * RegisterSettingsData resolves data::DataContainer at once, so that binding must exist by then.
 */
#include <fw/settings/settings_services.h>

#include <fw/settings/settings_data.h>

namespace fw::settings {

void RegisterSettingsData(engine::di::Container& container) {
    container.Resolve<data::DataContainer>().RegisterSaveable<SettingsData>();
}

void BindSettingsServices(engine::di::Container& container) {
    container.Bind<ISoundService>().To<SoundService>().AsSingle();
    container.Bind<IMusicService>().To<MusicService>().AsSingle();
    container.Bind<IHapticService>().To<HapticService>().AsSingle();
}

}  // namespace fw::settings
