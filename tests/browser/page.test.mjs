// The page in a real browser: the menu is a working form, and the picture it asks for is
// inline SVG that the browser parses as SVG.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

const base = 'http://127.0.0.1:8000/';
const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
const screenshot = process.env.SCREENSHOT;
// Debian's chromium as it is, without the services that would reach out of the machine.
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

test('choosing Example 4 in the menu shows its picture', { timeout: 120_000 }, async () => {
  const browser = await chromium.launch({ executablePath, args, timeout: 60_000 });
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(20_000);
    page.setDefaultNavigationTimeout(20_000);

    await page.goto(base, { waitUntil: 'load' });
    assert.equal(await page.title(), 'Graphics Examples');
    assert.equal(await page.locator('h1').textContent(), 'Example');
    assert.equal(await page.locator('body > div').textContent(), 'Please select example below.');
    assert.equal(await page.locator('svg').count(), 0);

    await page.selectOption('select[name="example"]', { label: 'Example 4' });
    await Promise.all([
      page.waitForURL((url) => url.search === '?example=ex4', { waitUntil: 'load' }),
      page.click('input[type="submit"][value="Show me!"]'),
    ]);
    assert.ok(page.url().endsWith('?example=ex4'), page.url());
    assert.equal(await page.title(), 'Graphics Examples');
    assert.equal(await page.locator('body > div').count(), 0, 'the prompt is still there');

    const svg = page.locator('svg');
    assert.equal(await svg.count(), 1);
    // An SVG namespace here means the HTML parser took the markup as SVG, not as unknown tags.
    assert.equal(await svg.evaluate((e) => e.namespaceURI), 'http://www.w3.org/2000/svg');
    assert.equal(await page.locator('svg polygon').count(), 13);
    const box = await svg.boundingBox();
    assert.ok(box && box.width > 0 && box.height > 0, `the picture has no size: ${JSON.stringify(box)}`);

    if (screenshot) {
      mkdirSync(path.dirname(screenshot), { recursive: true });
      await page.screenshot({ path: screenshot, fullPage: true });
    }
  } finally {
    await browser.close();
  }
});
