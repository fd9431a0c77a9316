/*
 * Checks that a material keeps its own named values while shader globals are shared by the whole
 * process. The material tests write properties, texture offsets, keywords and a render queue, then
 * read them back, with fallbacks for names that were not set. Instances made from a shared
 * material must not pass edits to their source or to each other. The shader test works on static
 * state, so it resets the globals before and after its own writes.
 */
#include <engine/render/material.h>
#include <engine/render/texture.h>

#include <gtest/gtest.h>

namespace {

using engine::Color;
using engine::Material;
using engine::Shader;
using engine::Vector2;
using engine::Vector4;

TEST(Material, PropertiesByNameWithDefaultsForMissingOnes) {
    Material m("Drill/Lit", "earth");
    auto tex = engine::Texture2D::Create(2, 2, "dirt");
    m.SetColor("_Color", Color(0.1f, 0.2f, 0.3f, 0.4f));
    m.SetFloat("_GrayscaleAmount", 1.0f);
    m.SetInt("_BlendSrc", 5);
    m.SetVector("_Texture_ST", {0, 0, 1, 0.5f});
    m.SetTexture("_MainTex", tex);

    EXPECT_EQ(m.GetColor("_Color"), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m.MainColor(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m.GetFloat("_GrayscaleAmount"), 1.0f);
    EXPECT_EQ(m.GetInt("_BlendSrc"), 5);
    EXPECT_EQ(m.GetVector("_Texture_ST"), Vector4(0, 0, 1, 0.5f));
    EXPECT_EQ(m.MainTexture(), tex);
    EXPECT_TRUE(m.HasProperty("_GrayscaleAmount"));

    EXPECT_FALSE(m.HasProperty("_Missing"));
    EXPECT_EQ(m.GetFloat("_Missing"), 0.0f);
    EXPECT_EQ(m.GetColor("_Missing"), Color(0, 0, 0, 0));
    EXPECT_EQ(m.GetTexture("_Missing"), nullptr);

    m.SetFloat("_GrayscaleAmount", 0.0f);  // overwrite, not a second entry
    EXPECT_EQ(m.GetFloat("_GrayscaleAmount"), 0.0f);
    // The two entries are _GrayscaleAmount, written twice, and _BlendSrc: a value given to SetInt
    // is expected to sit in the float table too. A second entry for the overwrite would make it
    // three.
    EXPECT_EQ(m.Properties().Floats().size(), 2u);
}

TEST(Material, TextureOffsetAndScaleArePerProperty) {
    Material m("Drill/Earth");
    EXPECT_EQ(m.MainTextureOffset(), Vector2(0, 0));
    EXPECT_EQ(m.MainTextureScale(), Vector2(1, 1));

    // The earth cylinder's per-step scroll: read, move, write back.
    m.SetMainTextureScale({2, 3});
    Vector2 offset = m.MainTextureOffset();
    // Three steps take x from 0 through -0.25 and -0.5 to -0.75. These values have exact binary
    // forms, so the equality check below needs no tolerance.
    for (int step = 0; step < 3; ++step) {
        offset.x -= 0.25f;
        m.SetTextureOffset("_MainTex", offset);
    }
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vector2(-0.75f, 0));
    EXPECT_EQ(m.GetTextureScale("_MainTex"), Vector2(2, 3));  // scale untouched by offset writes
    EXPECT_EQ(m.GetTextureOffset("_BumpMap"), Vector2(0, 0));
    EXPECT_FALSE(m.HasProperty("_MainTex"));  // an offset alone sets no texture
}

TEST(Material, CopiesAreIndependentInstances) {
    auto shared = Material::Create("UI/Grayscale", "grey");
    shared->SetFloat("_GrayscaleAmount", 0.0f);
    shared->EnableKeyword("GRAYSCALE");
    shared->SetRenderQueue(3000);
    // Both instances are taken after the shared material is set up, so they start with its amount
    // of 0, its GRAYSCALE keyword and queue 3000. Edits then go to a alone, which leaves b as the
    // control.
    auto a = Material::Instantiate(*shared);
    auto b = Material::Instantiate(*shared);
    a->SetFloat("_GrayscaleAmount", 1.0f);
    a->DisableKeyword("GRAYSCALE");

    EXPECT_EQ(a->name, "grey (Instance)");
    EXPECT_EQ(a->GetShader(), shared->GetShader());
    EXPECT_EQ(a->RenderQueue(), 3000);
    EXPECT_EQ(shared->GetFloat("_GrayscaleAmount"), 0.0f);
    EXPECT_EQ(b->GetFloat("_GrayscaleAmount"), 0.0f);
    EXPECT_TRUE(b->IsKeywordEnabled("GRAYSCALE"));
    EXPECT_FALSE(a->IsKeywordEnabled("GRAYSCALE"));
}

TEST(Material, KeywordsAndRenderQueue) {
    Material m("Custom/Vignette");
    m.EnableKeyword("LUT");
    m.EnableKeyword("FOG");
    m.EnableKeyword("LUT");
    m.SetKeyword("GRAYSCALE", true);
    m.SetKeyword("FOG", false);
    // The list keeps the order of enabling: the second LUT adds nothing, FOG is taken out again,
    // and GRAYSCALE follows LUT.
    EXPECT_EQ(m.ShaderKeywords(), (std::vector<std::string>{"LUT", "GRAYSCALE"}));
    EXPECT_FALSE(m.IsKeywordEnabled("FOG"));

    EXPECT_EQ(m.RenderQueue(), m.GetShader()->renderQueue);  // follows the shader until set
    m.SetRenderQueue(4000);
    EXPECT_EQ(m.RenderQueue(), 4000);
    // Passing null leaves the material with the Hidden/Empty shader, so the result of GetShader
    // can still be dereferenced on the next line.
    m.SetShader(nullptr);
    EXPECT_EQ(m.GetShader()->Name(), "Hidden/Empty");
}

TEST(Shader, FoundByNameAndGlobalsSharedProcessWide) {
    EXPECT_EQ(Shader::Find("Drill/Lit"), Shader::Find("Drill/Lit"));
    EXPECT_NE(Shader::Find("Drill/Lit"), Shader::Find("Drill/Unlit"));
    EXPECT_EQ(Shader::PropertyToID("_FogStart"), Shader::PropertyToID("_FogStart"));
    EXPECT_NE(Shader::PropertyToID("_FogStart"), Shader::PropertyToID("_FogLength"));

    Shader::ResetGlobals();
    Shader::SetGlobalFloat("_FogStart", 4.0f);
    Shader::SetGlobalInt("_UseCustomSpecDir", 1);
    Shader::SetGlobalVector("_SpecDir", {0, 0, -1, 0});
    Shader::SetGlobalColor("_FogTopColor", Color::Red());
    Shader::SetGlobalTexture("_ColorGrade_LUT", nullptr);
    Shader::EnableKeyword("SCREENSPACE_FOG");

    EXPECT_EQ(Shader::GetGlobalFloat("_FogStart"), 4.0f);
    EXPECT_EQ(Shader::GetGlobalInt("_UseCustomSpecDir"), 1);
    EXPECT_EQ(Shader::GetGlobalVector("_SpecDir"), Vector4(0, 0, -1, 0));
    EXPECT_EQ(Shader::GetGlobalColor("_FogTopColor"), Color::Red());
    EXPECT_TRUE(Shader::HasGlobal("_ColorGrade_LUT"));  // set, to no texture
    EXPECT_EQ(Shader::GetGlobalTexture("_ColorGrade_LUT"), nullptr);
    EXPECT_FALSE(Shader::HasGlobal("_NeverSet"));
    EXPECT_TRUE(Shader::IsKeywordEnabled("SCREENSPACE_FOG"));
    // The keyword is turned off by its own call, so the check does not depend on what ResetGlobals
    // does with keywords.
    Shader::DisableKeyword("SCREENSPACE_FOG");
    EXPECT_FALSE(Shader::IsKeywordEnabled("SCREENSPACE_FOG"));

    Shader::ResetGlobals();
    EXPECT_FALSE(Shader::HasGlobal("_FogStart"));
}

}  // namespace
