// The output meter's lit segments for the editor's level calls, and the butterfly echoes' count,
// strength and spacing as FEEDBACK, WET, TIME and the SYNC division change.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startSession } from "./support/harness.mjs";

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

const litSegments = (page) => page.evaluate(() =>
    [...document.querySelectorAll("#led-meter .led-segment")].map((s) => s.className.replace("led-segment", "").trim()));

function expectedFaces(lit) {
    return Array.from({ length: 14 }, (_, i) => (i >= lit ? "" : i < 5 ? "active-low" : i < 10 ? "active-mid" : "active-high"));
}

test("meter: fourteen segments, bottom up, lit on a logarithmic rule", async () => {
    const { page, host, close } = await session.open({});
    const meter = await page.evaluate(() => {
        const segments = [...document.querySelectorAll("#led-meter .led-segment")];
        return {
            indices: segments.map((s) => s.dataset.index),
            bottomFirst: segments[0].getBoundingClientRect().top > segments[13].getBoundingClientRect().top,
            height: segments[0].getBoundingClientRect().height,
        };
    });
    assert.deepEqual(meter.indices, Array.from({ length: 14 }, (_, i) => String(i)));
    assert.ok(meter.bottomFirst, "segment 0 is at the bottom");
    assert.ok(Math.abs(meter.height - 104 / 14) < 0.01, `segments share 104 px: ${meter.height}`);

    const levels = [
        [0, 0], [0.0033, 0], [0.0034, 1], [0.0236, 4], [0.0237, 5], [0.0773, 9], [0.0775, 10],
        [0.1666, 13], [0.1667, 14], [1.0, 14], [3, 14], [-0.5, 0], [0.05, 7],
    ];
    for (const [level, lit] of levels) {
        await host.sendLevel(level);
        assert.deepEqual(await litSegments(page), expectedFaces(lit), `level ${level}`);
    }
    await page.evaluate(() => window.updateLEDMeter(0.5));
    await page.evaluate(() => window.updateLEDMeter(Number.NaN));
    assert.deepEqual(await litSegments(page), expectedFaces(0), "a level that is not a number lights nothing");
    await close();
});

test("meter: the first call always paints, a repeated count touches nothing", async () => {
    const { page, close } = await session.open({});
    const mutationsFor = (levels) => page.evaluate((list) => {
        const meter = document.getElementById("led-meter");
        const observer = new MutationObserver(() => {});
        observer.observe(meter, { subtree: true, attributes: true, childList: true });
        for (const level of list) window.updateLEDMeter(level);
        const count = observer.takeRecords().length;
        observer.disconnect();
        return count;
    }, levels);
    await page.evaluate(() => document.querySelectorAll(".led-segment").forEach((s) => s.classList.add("active-high")));
    assert.ok(await mutationsFor([0]) > 0, "the very first call, even with 0, clears the segments");
    assert.deepEqual(await litSegments(page), expectedFaces(0));
    assert.equal(await mutationsFor([0, 0.001, 0]), 0);
    assert.ok(await mutationsFor([0.05]) > 0);
    assert.equal(await mutationsFor([0.05, 0.045, 0.049]), 0, "same lit count, no repaint");
    await close();
});

const echoState = (page) => page.evaluate(() => [...document.querySelectorAll("#butterfly-echoes .butterfly-echo")].map((echo) => ({
    top: parseFloat(echo.style.top),
    opacity: Number(echo.style.opacity),
})));

function assertSpacing(echoes, spacing, what) {
    assert.equal(echoes.length, 20);
    // The style keeps three decimals of a pixel.
    echoes.forEach((echo, i) => assert.ok(Math.abs(echo.top - (-520 + (i + 1) * spacing)) < 2e-3, `${what}: echo ${i} at ${echo.top}`));
}

test("echoes: FEEDBACK sets how many show, WET how strong they are", async () => {
    const cases = [
        { feedback: 0, wet: 30, full: 0, partial: 0 },
        { feedback: 30, wet: 30, full: 6, partial: 0 },
        { feedback: 52.5, wet: 100, full: 10, partial: 0.5 },
        { feedback: 100, wet: 0, full: 20, partial: 0 },
        { feedback: 100, wet: 100, full: 20, partial: 0 },
    ];
    for (const { feedback, wet, full, partial } of cases) {
        const { page, close } = await session.open({ params: { feedback, wet } });
        const strength = 0.02 + 0.98 * (wet / 100);
        const opacities = (await echoState(page)).map((echo) => echo.opacity);
        const expected = Array.from({ length: 20 }, (_, i) => (i < full ? strength : i === full ? partial * strength : 0));
        opacities.forEach((o, i) => assert.ok(Math.abs(o - expected[i]) < 1e-6, `feedback ${feedback} wet ${wet}: echo ${i} at ${o}, not ${expected[i]}`));
        await close();
    }
});

test("echoes follow host changes of FEEDBACK and WET as they are reported", async () => {
    const { page, host, close } = await session.open({ params: { feedback: 0 } });
    assert.ok((await echoState(page)).every((echo) => echo.opacity === 0));
    await host.setParameter("feedback", 100);
    assert.ok((await echoState(page)).every((echo) => Math.abs(echo.opacity - (0.02 + 0.98 * 0.3)) < 1e-6));
    await host.setParameter("wet", 100);
    assert.ok((await echoState(page)).every((echo) => Math.abs(echo.opacity - 1) < 1e-6));
    await close();
});

test("echo spacing follows the delay time: 5 px at 1 ms, 30 px at 2000 ms, about 11.24 px at 500 ms", async () => {
    const { page, host, close } = await session.open({});
    assertSpacing(await echoState(page), 5 + 25 * (499 / 1999), "500 ms");
    await host.setParameter("time", 1);
    assertSpacing(await echoState(page), 5, "1 ms");
    await host.setParameter("time", 2000);
    assertSpacing(await echoState(page), 30, "2000 ms");
    await close();
});

test("under SYNC the echo spacing follows the division, the factor capped at one quarter", async () => {
    const spacings = [30, 17.5, 11.25, 30, 23.75, 14.375, 21.675, 13.325, 9.175, 25, 15, 10];
    const { page, host, close } = await session.open({ params: { sync: true } });
    for (const [index, spacing] of spacings.entries()) {
        await host.setParameter("division", index);
        assertSpacing(await echoState(page), spacing, `division ${index}`);
    }
    await host.setParameter("sync", false);
    assertSpacing(await echoState(page), 5 + 25 * (499 / 1999), "SYNC off brings back the delay time's spacing");
    await close();
});
