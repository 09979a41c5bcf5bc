/* SPDX-License-Identifier: GPL-3.0-or-later */
/* A libretro core for the live tests: RetroArch runs it, and its own network
 * commands then reach the two memories through the memory map, as they reach
 * FCEUmm's and Mesen's. The content is a memory image: the console RAM ($0000,
 * 2 KiB) followed by the work RAM ($6000, 8 KiB). Each frame, as a game would:
 *   $07F0 takes the lives ($0736) and $7FF0 the coins ($7DA2), so that a test
 *   sees that a write reached the machine;
 *   the suit ($0746) gets the image's value back, so that a test sees a write
 *   that does not hold.
 * A frame lasts about 1/60 s: the core sleeps, since RetroArch runs it with no
 * sound and no vertical sync. */
#include <libretro-common/libretro.h>

#include <stdint.h>
#include <string.h>
#include <time.h>

#define RAM_SIZE 0x800
#define WORK_RAM_SIZE 0x2000
#define LIVES 0x0736
#define SUIT 0x0746
#define COINS (0x7DA2 - 0x6000)
#define LIVES_COPY 0x07F0
#define COINS_COPY (0x7FF0 - 0x6000)
#define WIDTH 16
#define HEIGHT 16

static uint8_t ram[RAM_SIZE];
static uint8_t work_ram[WORK_RAM_SIZE];
static uint8_t suit;
static uint16_t frame[WIDTH * HEIGHT];
static int16_t silence[2 * 735];

static retro_environment_t environment;
static retro_video_refresh_t video;
static retro_audio_sample_batch_t audio_batch;
static retro_input_poll_t input_poll;

RETRO_API void retro_set_environment(retro_environment_t cb)
{
    environment = cb;
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb)
{
    video = cb;
}
RETRO_API void retro_set_audio_sample(retro_audio_sample_t cb)
{
    (void)cb;
}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb)
{
    audio_batch = cb;
}
RETRO_API void retro_set_input_poll(retro_input_poll_t cb)
{
    input_poll = cb;
}
RETRO_API void retro_set_input_state(retro_input_state_t cb)
{
    (void)cb;
}

RETRO_API void retro_init(void) {}
RETRO_API void retro_deinit(void) {}
RETRO_API unsigned retro_api_version(void)
{
    return RETRO_API_VERSION;
}

RETRO_API void retro_get_system_info(struct retro_system_info *info)
{
    memset(info, 0, sizeof(*info));
    info->library_name = "Quillborne test core";
    info->library_version = "1";
    info->valid_extensions = "bin";
    info->need_fullpath = false;
    info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(struct retro_system_av_info *info)
{
    memset(info, 0, sizeof(*info));
    info->geometry.base_width = WIDTH;
    info->geometry.base_height = HEIGHT;
    info->geometry.max_width = WIDTH;
    info->geometry.max_height = HEIGHT;
    info->geometry.aspect_ratio = 1.0f;
    info->timing.fps = 60.0;
    info->timing.sample_rate = 44100.0;
}

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device)
{
    (void)port;
    (void)device;
}

RETRO_API void retro_reset(void) {}

RETRO_API void retro_run(void)
{
    const struct timespec sixtieth = {0, 16666667};
    input_poll();
    ram[LIVES_COPY] = ram[LIVES];
    work_ram[COINS_COPY] = work_ram[COINS];
    ram[SUIT] = suit;
    video(frame, WIDTH, HEIGHT, WIDTH * sizeof(frame[0]));
    audio_batch(silence, sizeof(silence) / sizeof(silence[0]) / 2);
    nanosleep(&sixtieth, NULL);
}

RETRO_API bool retro_load_game(const struct retro_game_info *game)
{
    enum retro_pixel_format format = RETRO_PIXEL_FORMAT_RGB565;
    /* As FCEUmm and Mesen declare them: the console RAM at $0000, the work RAM at $6000. */
    static struct retro_memory_descriptor descriptors[2];
    static struct retro_memory_map map = {descriptors, 2};

    if (!game || !game->data || game->size != RAM_SIZE + WORK_RAM_SIZE)
        return false;
    memcpy(ram, game->data, RAM_SIZE);
    memcpy(work_ram, (const uint8_t *)game->data + RAM_SIZE, WORK_RAM_SIZE);
    suit = ram[SUIT];

    if (!environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format))
        return false;
    memset(descriptors, 0, sizeof(descriptors));
    descriptors[0].flags = RETRO_MEMDESC_SYSTEM_RAM;
    descriptors[0].ptr = ram;
    descriptors[0].start = 0x0000;
    descriptors[0].len = RAM_SIZE;
    descriptors[1].flags = RETRO_MEMDESC_SAVE_RAM;
    descriptors[1].ptr = work_ram;
    descriptors[1].start = 0x6000;
    descriptors[1].len = WORK_RAM_SIZE;
    environment(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, &map);
    return true;
}

RETRO_API bool retro_load_game_special(unsigned type, const struct retro_game_info *info, size_t num)
{
    (void)type;
    (void)info;
    (void)num;
    return false;
}

RETRO_API void retro_unload_game(void) {}

RETRO_API unsigned retro_get_region(void)
{
    return RETRO_REGION_NTSC;
}

RETRO_API void *retro_get_memory_data(unsigned id)
{
    if (id == RETRO_MEMORY_SYSTEM_RAM)
        return ram;
    if (id == RETRO_MEMORY_SAVE_RAM)
        return work_ram;
    return NULL;
}

RETRO_API size_t retro_get_memory_size(unsigned id)
{
    if (id == RETRO_MEMORY_SYSTEM_RAM)
        return RAM_SIZE;
    if (id == RETRO_MEMORY_SAVE_RAM)
        return WORK_RAM_SIZE;
    return 0;
}

RETRO_API size_t retro_serialize_size(void)
{
    return 0;
}
RETRO_API bool retro_serialize(void *data, size_t size)
{
    (void)data;
    (void)size;
    return false;
}
RETRO_API bool retro_unserialize(const void *data, size_t size)
{
    (void)data;
    (void)size;
    return false;
}
RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char *code)
{
    (void)index;
    (void)enabled;
    (void)code;
}
