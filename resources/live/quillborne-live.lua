-- SPDX-License-Identifier: GPL-3.0-or-later
-- quillborne-live.lua: lets Quillborne edit the game FCEUX or Mesen 2 is running.
--
-- It answers four of RetroArch's network commands, in RetroArch's own words, on
-- UDP 127.0.0.1 port 55355 (QUILLBORNE_LIVE_PORT, as a global set before this
-- script runs or in the environment, names another):
--   VERSION
--   GET_STATUS                       GET_STATUS PLAYING nes,<ROM name>,emulator=FCEUX
--   READ_CORE_MEMORY <hex> <count>   READ_CORE_MEMORY 7d80 00 01 ...
--   WRITE_CORE_MEMORY <hex> <hex>... WRITE_CORE_MEMORY 736 1
-- Only the console RAM ($0000-$07FF) and the work RAM ($6000-$7FFF) are served:
-- a write at $8000 or above would switch the cartridge's banks.
--
-- FCEUX (Lua 5.1): File > Lua > New Lua Script Window, or fceux --loadlua FILE;
-- needs LuaSocket (Debian: lua-socket).
-- Mesen 2 (Lua 5.4): Debug > Script Window, with "Allow access to I/O and OS
-- functions" and "Allow network access" turned on in the script settings.

local VERSION = "1.14.0"
local DEFAULT_PORT = 55355
local MAX_DATAGRAM = 2047 -- as RetroArch reads them; a longer one is dropped whole
local MAX_LINE = 1024
local MAX_NAME = 255
-- The work of one frame, so that a flood of requests cannot stall the game (nor
-- overrun Mesen 2's time limit for a callback): each byte read or written counts
-- one, each line or datagram LINE_COST. What is left waits for the next frames.
local FRAME_BUDGET = 16384
local LINE_COST = 64
local MAX_WAITING = 4096 -- lines; beyond, a datagram's lines are dropped

local regions = {
    { first = 0x0000, size = 0x0800 }, -- console RAM
    { first = 0x6000, size = 0x2000 }, -- work RAM
}

local function say(text)
    if emu and emu.log then
        emu.log(text) -- Mesen 2's script window
    else
        print(text) -- FCEUX's script window
    end
end

-- What this emulator gives the script: reading and writing a CPU address, the
-- ROM's name, and a way to be called once a frame.
local function fceuxHost()
    return {
        name = "FCEUX",
        read = function(address) return memory.readbyte(address) end,
        write = function(address, value) memory.writebyte(address, value) end,
        romName = function() return rom.getfilename() end,
        everyFrame = function(serve) emu.registerafter(serve) end,
    }
end

local function mesenHost()
    -- nesDebug: the CPU's addresses, without the side effects of a real access.
    local cpu = emu.memType.nesDebug
    return {
        name = "Mesen 2",
        read = function(address) return emu.read(address, cpu, false) end,
        write = function(address, value) emu.write(address, value, cpu) end,
        romName = function()
            local info = emu.getRomInfo()
            return info and info.name
        end,
        everyFrame = function(serve) emu.addEventCallback(serve, emu.eventType.endFrame) end,
    }
end

local host
if emu and emu.addEventCallback and emu.memType then
    host = mesenHost()
elseif memory and memory.readbyte and rom then
    host = fceuxHost()
else
    say("quillborne-live: this is neither FCEUX nor Mesen 2; nothing is served.")
    return
end

-- Mesen 2 preloads only socket.core; FCEUX finds LuaSocket as installed.
local function loadSocket()
    if package and package.preload and package.preload["socket.core"] then
        return require("socket.core")
    end
    local ok, socket = pcall(require, "socket")
    if ok and socket and socket.udp then
        return socket
    end
    ok, socket = pcall(require, "socket.core")
    if ok and socket and socket.udp then
        return socket
    end
    return nil
end

local socket = loadSocket()
if not socket then
    if host.name == "Mesen 2" then
        say("quillborne-live: no network for scripts. Turn on \"Allow access to I/O and OS functions\" "
            .. "and \"Allow network access\" in the script window's settings, then run this script again.")
    else
        say("quillborne-live: LuaSocket is missing (Debian: apt install lua-socket).")
    end
    return
end

local function configuredPort()
    local text = QUILLBORNE_LIVE_PORT
    if text == nil and os and os.getenv then
        text = os.getenv("QUILLBORNE_LIVE_PORT")
    end
    local port = tonumber(text)
    if port and port >= 1 and port <= 65535 and port == math.floor(port) then
        return port
    end
    return DEFAULT_PORT
end

local port = configuredPort()
local udp = socket.udp()
local bound, why = udp:setsockname("127.0.0.1", port)
if not bound then
    say("quillborne-live: cannot listen on 127.0.0.1:" .. port .. " (" .. tostring(why) .. ").")
    return
end
udp:settimeout(0)

-- The region that holds address, and how many bytes of it lie from there on.
local function served(address)
    for _, region in ipairs(regions) do
        if address >= region.first and address < region.first + region.size then
            return region.first + region.size - address
        end
    end
    return nil
end

-- Names go into a one-line reply: no control characters, bounded.
local function plainName(name)
    name = tostring(name):gsub("[%c\127]", "?")
    return name:sub(1, MAX_NAME)
end

local function status()
    local name = host.romName()
    if name == nil or name == "" then
        return "GET_STATUS CONTENTLESS"
    end
    -- Between frames the game runs: a paused emulator does not call this script.
    return "GET_STATUS PLAYING nes," .. plainName(name) .. ",emulator=" .. host.name .. "\n"
end

local function readMemory(argument)
    local hex, count = argument:match("^(%x+) +(%d+)$")
    if not hex or #hex > 8 or #count > 10 then
        return nil
    end
    local address, wanted = tonumber(hex, 16), tonumber(count)
    local prefix = string.format("READ_CORE_MEMORY %x", address)
    local left = served(address)
    if not left then
        return prefix .. " -1 no descriptor for address\n"
    end
    if wanted > left then
        wanted = left
    end
    local parts = { prefix }
    for i = 0, wanted - 1 do
        parts[#parts + 1] = string.format("%02X", host.read(address + i))
    end
    return table.concat(parts, " ") .. "\n", wanted
end

local function writeMemory(argument)
    local hex, rest = argument:match("^(%x+)(.*)$")
    if not hex or #hex > 8 then
        return nil
    end
    local values = {}
    for token in rest:gmatch("%S+") do
        if not token:match("^%x%x?$") then
            return nil -- nothing is written from a line that is not all bytes
        end
        values[#values + 1] = tonumber(token, 16)
    end
    if not rest:match("^[ %x]*$") then
        return nil
    end
    local address = tonumber(hex, 16)
    local prefix = string.format("WRITE_CORE_MEMORY %x", address)
    local left = served(address)
    if not left then
        return prefix .. " -1 no descriptor for address\n"
    end
    local count = math.min(#values, left)
    for i = 1, count do
        host.write(address + i - 1, values[i])
    end
    return prefix .. " " .. count .. "\n", count
end

local commands = {
    VERSION = function() return VERSION .. "\n" end,
    GET_STATUS = status,
    READ_CORE_MEMORY = readMemory,
    WRITE_CORE_MEMORY = writeMemory,
}

-- One line, one reply or none: as RetroArch, a command is its first word,
-- followed by a space or nothing.
local function answer(line)
    if #line > MAX_LINE then
        return nil
    end
    local word, argument = line:match("^([%u_]+)(.*)$")
    local command = word and commands[word]
    if not command then
        return nil
    end
    if argument ~= "" then
        if argument:sub(1, 1) ~= " " then
            return nil
        end
        argument = argument:sub(2)
    end
    return command(argument)
end

-- Lines received and not yet answered, in order: waiting[first..last].
local waiting, first, last = {}, 1, 0

local function serve()
    local spent = 0
    while spent < FRAME_BUDGET do
        if first > last then
            local datagram, ip, fromPort = udp:receivefrom(8192)
            if not datagram then
                return
            end
            spent = spent + LINE_COST
            if #datagram <= MAX_DATAGRAM then
                for line in datagram:gmatch("[^\n]+") do
                    if last - first + 1 < MAX_WAITING then
                        last = last + 1
                        waiting[last] = { line = line, ip = ip, port = fromPort }
                    end
                end
            end
        else
            local item = waiting[first]
            waiting[first] = nil
            first = first + 1
            local reply, used = answer(item.line)
            spent = spent + LINE_COST + (used or 0)
            if reply then
                udp:sendto(reply, item.ip, item.port)
            end
        end
    end
end

host.everyFrame(serve)
say("quillborne-live: " .. host.name .. " is listening for Quillborne on 127.0.0.1:" .. port .. " (UDP).")
