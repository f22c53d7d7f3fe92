// Knobs and the SYNC switch as the host sees them: values sent by drag and wheel, change gestures,
// note-division steps under SYNC, and what the page draws from the native side's reports.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startSession, box, frames } from "./support/harness.mjs";

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

const ARC_LENGTH = 117.81;

async function knobCentre(page, name) {
    const b = await box(page, `#${name}-knob`);
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const arcOffset = (page, name) => page.evaluate((n) => Number(document.getElementById(`${n}-vine`).getAttribute("stroke-dashoffset")), name);

// The host log reduced to one parameter's values and gestures.
async function seen(host, id) {
    return (await host.log())
        .filter((entry) => entry.id === id)
        .map((entry) => (entry.kind === "value" ? Math.round(entry.value * 10) / 10 : entry.kind));
}

async function dragBy(page, from, dy, steps = 5) {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x, from.y - dy, { steps });
}

test("dragging FEEDBACK up from 30 %: 100 px sends 80 %, 140 px or more 100 %, back at the press point 30 %", async () => {
    const { page, host, close } = await session.open({});
    const centre = await knobCentre(page, "feedback");
    await host.clearLog();
    await dragBy(page, centre, 100);
    await host.idle();
    assert.equal((await host.parameter("feedback")).value, 80);
    assert.equal(await text(page, "feedback-value"), "80%");

    await page.mouse.move(centre.x, centre.y - 150, { steps: 3 });
    await host.idle();
    assert.equal((await host.parameter("feedback")).value, 100);

    await page.mouse.move(centre.x, centre.y, { steps: 6 });
    await host.idle();
    assert.equal((await host.parameter("feedback")).value, 30);
    await page.mouse.up();
    await host.idle();

    const events = await seen(host, "feedback");
    assert.equal(events[0], "gestureBegin");
    assert.equal(events.at(-1), "gestureEnd");
    assert.equal(events.filter((e) => typeof e === "string").length, 2, "one gesture around the whole drag");
    assert.ok(events.includes(80) && events.includes(100));
    await close();
});

test("wheel: up turns a knob by +2 %, down and horizontal by -2 %, whatever the event's size", async () => {
    const cases = [
        { dx: 0, dy: -1, expected: 32 },
        { dx: 0, dy: -900, expected: 32 },
        { dx: 0, dy: 3, expected: 28 },
        { dx: 120, dy: 0, expected: 28 },
    ];
    for (const { dx, dy, expected } of cases) {
        const { page, host, close } = await session.open({});
        const centre = await knobCentre(page, "feedback");
        await page.mouse.move(centre.x, centre.y);
        await page.mouse.wheel(dx, dy);
        await host.idle();
        assert.equal((await host.parameter("feedback")).value, expected, `wheel ${dx}, ${dy}`);
        assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY]), [0, 0]);
        await close();
    }
});

// Wheel events sent straight to the knob with the page's clock stopped from its first script on, so
// burst timing is exact and time moves only by runFor; the stand-in keeps its own real timers.
const CLOCK_START = Date.UTC(2026, 0, 5, 9, 30);
const openWithClock = () => session.open({ clockPausedAt: CLOCK_START });

const wheelOn = (page, name, deltaY, deltaX = 0) => page.evaluate(([n, y, x]) => {
    document.getElementById(`${n}-knob`).dispatchEvent(new WheelEvent("wheel", { deltaY: y, deltaX: x, bubbles: true, cancelable: true }));
}, [name, deltaY, deltaX]);

test("wheel bursts: ten events 100 ms apart are one gesture closed 150 ms after the last; 200 ms apart are two", async () => {
    const { page, host, close } = await openWithClock();
    await host.clearLog();
    for (let i = 0; i < 10; ++i) {
        await wheelOn(page, "wet", -1);
        await page.clock.runFor(100);
    }
    await page.clock.runFor(49); // 149 ms after the last event
    await host.idle();
    let events = await seen(host, "wet");
    assert.deepEqual(events.filter((e) => typeof e === "string"), ["gestureBegin"]);
    assert.equal(events.at(-1), 50);
    await page.clock.runFor(1);
    await host.idle();
    events = await seen(host, "wet");
    assert.deepEqual(events, ["gestureBegin", 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, "gestureEnd"]);

    await host.clearLog();
    await wheelOn(page, "wet", 1);
    await page.clock.runFor(200);
    await wheelOn(page, "wet", 1);
    await page.clock.runFor(200);
    await host.idle();
    assert.deepEqual(await seen(host, "wet"), ["gestureBegin", 48, "gestureEnd", "gestureBegin", 46, "gestureEnd"]);
    await close();
});

test("each knob has its own wheel burst", async () => {
    const { page, host, close } = await openWithClock();
    await host.clearLog();
    await wheelOn(page, "mod", -1);
    await page.clock.runFor(100);
    await wheelOn(page, "spread", -1);
    await page.clock.runFor(60); // mod's burst ends, spread's goes on
    await host.idle();
    assert.deepEqual(await seen(host, "mod"), ["gestureBegin", 2, "gestureEnd"]);
    assert.deepEqual(await seen(host, "spread"), ["gestureBegin", 2]);
    await close();
});

test("free TIME: a drag moves time by about 10 ms a pixel inside one gesture and never touches division", async () => {
    const { page, host, close } = await session.open({});
    await host.clearLog();
    await dragBy(page, await knobCentre(page, "time"), 10, 2);
    await page.mouse.up();
    await host.idle();
    near((await host.parameter("time")).value, 599.95, "500 ms + 10 px x 9.995 ms, snapped to 0.1 ms", 0.051);
    const log = await host.log();
    assert.ok(!log.some((entry) => entry.id === "division"));
    const kinds = log.filter((entry) => entry.id === "time" && entry.kind !== "value").map((entry) => entry.kind);
    assert.deepEqual(kinds, ["gestureBegin", "gestureEnd"]);
    assert.equal(await text(page, "time-value"), `${Math.round((await host.parameter("time")).value)} ms`);
    await close();
});

test("SYNC switch: a click asks the host to flip it; the face and the TIME readout follow the report", async () => {
    const { page, host, close } = await session.open({ params: { division: 3 } });
    assert.equal(await text(page, "sync"), "OFF");
    await host.clearLog();
    await page.click("#sync");
    await host.idle();
    assert.deepEqual(await seen(host, "sync"), ["gestureBegin", 1, "gestureEnd"]);
    assert.equal(await text(page, "sync"), "ON");
    assert.equal(await page.evaluate(() => document.getElementById("sync").classList.contains("active")), true);
    assert.equal(await text(page, "time-value"), "1/4D");

    await page.click("#sync");
    await host.idle();
    assert.equal(await text(page, "sync"), "OFF");
    assert.equal(await text(page, "time-value"), "500 ms");
    assert.equal((await host.parameter("time")).value, 500);
    await close();
});

test("under SYNC the TIME arc sits by division index and the knob steps divisions without gestures", async () => {
    const { page, host, close } = await session.open({ params: { sync: true, division: 11 } });
    assert.equal(await text(page, "time-value"), "1/16(5)");
    await frames(page, 70);
    assert.ok(Math.abs(await arcOffset(page, "time")) < 0.05, "index 11 draws the full sweep");

    const centre = await knobCentre(page, "time");
    await host.clearLog();
    await page.mouse.move(centre.x, centre.y);
    await page.mouse.wheel(0, -100); // already at the top: nothing is sent
    await host.idle();
    assert.deepEqual(await host.log(), []);

    await page.mouse.wheel(40, 0); // horizontal: one step down
    await host.idle();
    assert.deepEqual(await seen(host, "division"), ["gestureBegin", 10, "gestureEnd"]); // the attachment's own complete gesture
    assert.equal(await text(page, "time-value"), "1/8(5)");
    assert.ok(!(await host.log()).some((entry) => entry.id === "time"));
    await close();
});

test("SYNC wheel down on 1/4 sends nothing", async () => {
    const { page, host, close } = await session.open({ params: { sync: true, division: 0 } });
    const centre = await knobCentre(page, "time");
    await host.clearLog();
    await page.mouse.move(centre.x, centre.y);
    await page.mouse.wheel(0, 100);
    await host.idle();
    assert.deepEqual(await host.log(), []);
    assert.equal(await text(page, "time-value"), "1/4");
    await close();
});

test("a SYNC drag steps a division after about 9.1 px and every 18.2 px more, opening no slider gesture", async () => {
    const { page, host, close } = await session.open({ params: { sync: true, division: 0 } });
    const centre = await knobCentre(page, "time");
    const divisionAt = async (dy) => {
        await page.mouse.move(centre.x, centre.y - dy);
        await host.idle();
        return (await host.parameter("division")).value;
    };
    await host.clearLog();
    await page.mouse.move(centre.x, centre.y);
    await page.mouse.down();
    const steps = [];
    for (const dy of [9, 10, 27, 28, 200, 0]) steps.push(await divisionAt(dy));
    await page.mouse.up();
    await host.idle();
    assert.deepEqual(steps, [0, 1, 1, 2, 11, 0]);
    const log = await host.log();
    assert.ok(!log.some((entry) => entry.id === "time"), "no gesture or value on time");
    // Only the combo attachment's own complete gestures around each step; none left open.
    const divisionKinds = log.filter((entry) => entry.id === "division").map((entry) => entry.kind);
    assert.equal(divisionKinds.filter((k) => k === "gestureBegin").length, divisionKinds.filter((k) => k === "gestureEnd").length);
    assert.equal(divisionKinds.filter((k) => k === "value").length, 4);
    await close();
});

test("a press on another knob during a drag closes the first drag's gesture", async () => {
    const { page, host, close } = await session.open({});
    await host.clearLog();
    const feedback = await knobCentre(page, "feedback");
    const dry = await knobCentre(page, "dry");
    await page.mouse.move(feedback.x, feedback.y);
    await page.mouse.down();
    await page.mouse.move(dry.x, dry.y);
    await page.mouse.down({ button: "right" });
    await page.mouse.up({ button: "right" });
    await page.mouse.up();
    await host.idle();
    const kinds = (await host.log()).filter((entry) => entry.kind !== "value").map((entry) => `${entry.kind} ${entry.id}`);
    assert.deepEqual(kinds, ["gestureBegin feedback", "gestureEnd feedback", "gestureBegin dry", "gestureEnd dry"]);
    await close();
});

test("reports from the host ease the arc and write the readout at once; a repeat of the drawn value settles in one frame", async () => {
    const { page, host, close } = await session.open({});
    near(await arcOffset(page, "wet"), ARC_LENGTH * 0.7, "first report snaps the arc");

    await host.setParameter("wet", 100);
    assert.equal(await text(page, "wet-value"), "100%");
    const afterOneFrame = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(Number(document.getElementById("wet-vine").getAttribute("stroke-dashoffset")))))));
    assert.ok(afterOneFrame < ARC_LENGTH * 0.7 && afterOneFrame > 0, `eases: ${afterOneFrame}`);
    await frames(page, 70);
    assert.ok(Math.abs(await arcOffset(page, "wet")) < 0.0001 * ARC_LENGTH * 1.2, "settles near the target");
    assert.equal(await page.evaluate(() => document.getElementById("wet-vine").getAttribute("stroke-dashoffset") !== null), true);

    // The same value again: the loop starts, changes nothing and stops.
    const before = await arcOffset(page, "wet");
    await host.setParameter("wet", 100);
    await frames(page, 3);
    assert.equal(await arcOffset(page, "wet"), before);
    await close();
});

test("readouts round halves upwards: 499.5 ms reads 500 ms, 0.5 % reads 1%", async () => {
    const { page, close } = await session.open({ params: { time: 499.5, spread: 0.5 } });
    assert.equal(await text(page, "time-value"), "500 ms");
    assert.equal(await text(page, "spread-value"), "1%");
    await close();
});

function near(actual, expected, what, tolerance = 1e-3) {
    assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected}`);
}
