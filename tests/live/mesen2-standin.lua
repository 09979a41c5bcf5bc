-- SPDX-License-Identifier: GPL-3.0-or-later
-- mesen2-standin.lua BRIDGE IMAGE NAME DIR [PORT] [--no-network]
-- Runs the bridge under lua5.4 as Mesen 2 runs a script: with its `emu` library
-- (the few functions and enums the bridge may use, as Mesen 2's Lua reference
-- documents them) and its package library holding nothing to require but the
-- preloaded socket.core and mime.core, which are there only when network access
-- is allowed (--no-network: it is not). The NES's CPU addresses reach a memory
-- image, IMAGE (the console RAM, 2 KiB, then the work RAM, 8 KiB); NAME is the
-- ROM's name. A frame ends every 1/60 s, until two minutes pass.
-- In DIR: "printed" gets what the script logs, "required" every name it asks
-- require for; a file "dump-request" makes the stand-in write both memories to
-- "dump" (the request removed); while a file "every-frame" holds "ADDRESS VALUE"
-- (hexadecimal), that byte is written before every frame, as a game that writes
-- it again. A write outside the two memories, or through a
-- memory type with side effects, stops the stand-in with status 3; so does a
-- script that runs more than a second at a time, which Mesen 2 stops.
local bridge, imagePath, romName, dir, port = arg[1], arg[2], arg[3], arg[4], arg[5]
local network = true
for i = 5, #arg do
    if arg[i] == "--no-network" then network = false end
end
if port == "--no-network" or port == "" then port = nil end

local function fail(text)
    io.stderr:write("mesen2-standin: ", text, "\n")
    os.exit(3)
end

local image = assert(io.open(imagePath, "rb")):read("a")
if #image ~= 0x2800 then fail("the image holds " .. #image .. " bytes, not 10240") end
local ram, workRam = {}, {}
for i = 0, 0x7FF do ram[i] = image:byte(i + 1) end
for i = 0, 0x1FFF do workRam[i] = image:byte(0x800 + i + 1) end

local function append(name, text)
    local f = assert(io.open(dir .. "/" .. name, "a"))
    f:write(text, "\n")
    f:close()
end

-- The enums' values are Mesen 2's own order; the bridge must use the names.
local memType = {}
for i, name in ipairs({ "snesMemory", "spcMemory", "sa1Memory", "necDspMemory", "gsuMemory", "cx4Memory",
    "gameboyMemory", "nesMemory", "nesPpuMemory", "pceMemory", "smsMemory", "gbaMemory", "wsMemory",
    "snesDebug", "spcDebug", "sa1Debug", "necDspDebug", "gsuDebug", "cx4Debug", "gameboyDebug", "nesDebug",
    "nesPpuDebug", "pceDebug", "smsDebug", "gbaDebug", "wsDebug" }) do
    memType[name] = i - 1
end
local eventType = { nmi = 0, irq = 1, startFrame = 2, endFrame = 3, reset = 4, scriptEnded = 5,
    inputPolled = 6, stateLoaded = 7, stateSaved = 8, codeBreak = 9 }
local cpuType = { snes = 0, spc = 1, necDsp = 2, sa1 = 3, gsu = 4, cx4 = 5, gameboy = 6, nes = 7, pce = 8,
    sms = 9, gba = 10, ws = 11 }

-- The NES's CPU addresses: the console RAM and its mirrors, the work RAM; the
-- rest reads as open bus ($FF here) and must not be written.
local function cpuAccess(address, memoryType, what)
    if memoryType ~= memType.nesDebug then
        fail(what .. " through memory type " .. tostring(memoryType) .. ", not nesDebug")
    end
    if math.type(address) ~= "integer" then fail(what .. " at a non-integer address " .. tostring(address)) end
    if address >= 0 and address < 0x2000 then return ram, address & 0x7FF end
    if address >= 0x6000 and address < 0x8000 then return workRam, address - 0x6000 end
    return nil
end

local callbacks = {}
emu = {
    memType = memType,
    eventType = eventType,
    cpuType = cpuType,
    read = function(address, memoryType, signed)
        local memory, offset = cpuAccess(address, memoryType, "a read")
        local value = memory and memory[offset] or 0xFF
        if signed and value >= 0x80 then value = value - 0x100 end
        return value
    end,
    write = function(address, value, memoryType)
        local memory, offset = cpuAccess(address, memoryType, "a write")
        if not memory then fail(string.format("a write at $%04X, outside both memories", address)) end
        if math.type(value) ~= "integer" or value < 0 or value > 0xFF then
            fail("a write of " .. tostring(value) .. ", not a byte")
        end
        memory[offset] = value
    end,
    addEventCallback = function(callback, event)
        if type(callback) ~= "function" then fail("addEventCallback without a function") end
        local list = callbacks[event] or {}
        callbacks[event] = list
        list[#list + 1] = callback
        return #list
    end,
    getRomInfo = function()
        return { name = romName, path = "/roms/" .. romName .. ".nes", fileSha1Hash = string.rep("0", 40) }
    end,
    log = function(text)
        append("printed", tostring(text))
    end,
    displayMessage = function(category, text)
        append("printed", "[" .. tostring(category) .. "] " .. tostring(text))
    end,
}

-- What Mesen 2 gives a script to require.
local socketCore = require("socket.core")
local mimeCore = require("mime.core")
for name in pairs(package.loaded) do
    if name:match("^socket") or name:match("^mime") then package.loaded[name] = nil end
end
package.path = ""
package.cpath = ""
for name in pairs(package.preload) do package.preload[name] = nil end
if network then
    package.preload["socket.core"] = function() return socketCore end
    package.preload["mime.core"] = function() return mimeCore end
end
local realRequire = require
require = function(name)
    append("required", tostring(name))
    return realRequire(name)
end
if port then QUILLBORNE_LIVE_PORT = port end
-- The bridge runs with nothing of the stand-in's in reach but `emu`.
local sleep, clock = socketCore.sleep, socketCore.gettime

-- Mesen 2 ends a script that runs for more than its time limit (1000 ms by
-- default) in one go, checking every 1000 instructions.
local function limited(callback, ...)
    local began = clock()
    debug.sethook(function()
        if clock() - began > 1 then
            error("Maximum execution time (1000 ms) exceeded.")
        end
    end, "", 1000)
    local results = table.pack(pcall(callback, ...))
    debug.sethook()
    return table.unpack(results, 1, results.n)
end

local chunk = assert(loadfile(bridge))
local ok, why = limited(chunk)
if not ok then
    append("printed", "error: " .. tostring(why))
    fail("the bridge failed: " .. tostring(why))
end

local function dump()
    local request = io.open(dir .. "/dump-request", "rb")
    if not request then return end
    request:close()
    os.remove(dir .. "/dump-request")
    local bytes = {}
    for i = 0, 0x7FF do bytes[#bytes + 1] = string.char(ram[i]) end
    for i = 0, 0x1FFF do bytes[#bytes + 1] = string.char(workRam[i]) end
    local f = assert(io.open(dir .. "/dump.part", "wb"))
    f:write(table.concat(bytes))
    f:close()
    assert(os.rename(dir .. "/dump.part", dir .. "/dump"))
end

-- A game that writes a byte again every frame.
local function writeAgain()
    local again = io.open(dir .. "/every-frame", "rb")
    if not again then return end
    local address, value = again:read("a"):match("^(%x+) (%x%x)\n?$")
    again:close()
    if not address then return end
    local memory, offset = cpuAccess(tonumber(address, 16), memType.nesDebug, "a write again")
    if memory then memory[offset] = tonumber(value, 16) end
end

local started = clock()
while clock() - started < 120 do
    dump()
    writeAgain()
    for _, callback in ipairs(callbacks[eventType.endFrame] or {}) do
        local done, err = limited(callback, cpuType.nes)
        if not done then
            append("printed", "error: " .. tostring(err))
            fail("the bridge's frame failed: " .. tostring(err))
        end
    end
    sleep(1 / 60)
end
